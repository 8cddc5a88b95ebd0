/*
 * Turns loosely typed JSON values into trimmed text, whole counts, dates and Unix seconds. The
 * JSON readers check the type first and then hand strings to the text parsers, which check the
 * whole grammar by hand before converting, so trailing characters make a value absent instead of
 * being cut off. Bad input comes back as an empty text, list or optional. Apart from one locale
 * object created on first use, no state is kept between calls.
 */
#include "legacy/legacy_values.hpp"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/text.hpp"

namespace quillmark::legacy {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Only `text` is folded, and only its ASCII letters, so `lower_word` must already be in lower
// case.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

// Digits+ | Digits+ '.' Digits* | Digits* '.' Digits+, then an optional exponent.
bool is_decimal_number(std::string_view s) {
    size_t i = 0;
    size_t int_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
    size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, while "." and the empty text
    // do not.
    if (int_digits + frac_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are rejected.
        if (exp_digits == 0) return false;
    }
    return i == s.size();
}

// strtod in the C locale, whatever locale the process runs under.
double c_strtod(const std::string& text) {
    // Created once and kept for the life of the process. Under a locale with a decimal comma,
    // plain strtod would stop at the point and read "1.5" as 1.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

int64_t to_whole_count(double value) {
    if (std::isnan(value) || value < 0) return 0;
    const double rounded = std::round(value);  // half away from zero
    // The bound is 2^63, which a double holds exactly, while the largest int64_t does not fit one.
    // Casting a value at or above it would be undefined, so this test must come before the cast;
    // NaN has to be caught earlier because it passes every comparison as false.
    if (rounded >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(rounded);
}

// Reads exactly `count` digits from `at` and returns false when the text is too short. `out` is
// written only on success. The callers ask for two or four digits, which keeps the int far from
// overflow.
bool read_digits(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!is_digit(s[i])) return false;
        value = value * 10 + (s[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::string get_text(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return quillmark::trim(it->get_ref<const std::string&>());
}

std::optional<double> parse_decimal(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        // The sign is removed once, before the grammar check, so a second one as in "+-5" fails
        // there.
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    if (!is_decimal_number(body)) return std::nullopt;
    const double magnitude = c_strtod(std::string(body));
    return negative ? -magnitude : magnitude;
}

std::optional<int64_t> get_number(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // Integers pass through double as well, so values beyond 2^53 can lose their lowest digits.
    if (it->is_number()) return to_whole_count(it->get<double>());
    if (it->is_string()) {
        const auto value = parse_decimal(it->get_ref<const std::string&>());
        if (!value) return std::nullopt;
        // Infinity and NaN written as text get this far: "inf" becomes the largest count, while
        // "-inf" and "nan" become 0. "2.5" gives 3.
        return to_whole_count(*value);
    }
    return std::nullopt;
}

std::optional<int64_t> at_least_one(std::optional<int64_t> number) {
    if (number.has_value() && number.value() >= 1) return number;
    return std::nullopt;
}

std::vector<const nlohmann::json*> get_array(const nlohmann::json& value, std::string_view key) {
    std::vector<const nlohmann::json*> items;
    if (!value.is_object()) return items;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_array()) return items;
    items.reserve(it->size());
    for (const auto& element : *it) items.push_back(&element);
    return items;
}

std::optional<LocalDate> parse_calendar_date(std::string_view s) {
    int year = 0, month = 0, day = 0;
    // The length test must stay first, because the checks after it index s[4] and s[7] directly.
    if (s.size() != 10 || !read_digits(s, 0, 4, year) || s[4] != '-' ||
        !read_digits(s, 5, 2, month) || s[7] != '-' || !read_digits(s, 8, 2, day) ||
        !is_calendar_date(year, month, day)) {
        return std::nullopt;
    }
    return LocalDate{year, month, day};
}

std::optional<int64_t> parse_timestamp(std::string_view s) {
    // substr shortens itself when fewer than ten bytes are there, and the date parser then rejects
    // the length.
    const auto date = parse_calendar_date(s.substr(0, 10));
    if (!date) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (s.size() < 11 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) return std::nullopt;
    if (!read_digits(s, 11, 2, hour) || s.size() < 14 || s[13] != ':' ||
        !read_digits(s, 14, 2, minute) || s.size() < 17 || s[16] != ':' ||
        !read_digits(s, 17, 2, second)) {
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // The second 60 is accepted in any minute, not only at 23:59.
    if (second == 60) second = 59;  // a leap second reads as the second before it
    size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        ++at;
        const size_t digits_start = at;
        while (at < s.size() && is_digit(s[at])) ++at;
        if (at == digits_start) return std::nullopt;
    }
    int64_t offset = 0;
    // The seconds were read at 17 and 18, so the text has at least 19 bytes and `at` cannot lie
    // past its end. With no offset, `rest` is empty and the text is rejected below.
    const std::string_view rest = s.substr(at);
    if (rest == "Z" || rest == "z") {
        offset = 0;
    } else {
        int sign = 0;
        std::string_view hhmm;
        if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            sign = rest[0] == '-' ? -1 : 1;
            hhmm = rest.substr(1);
        } else if (rest.starts_with("\xE2\x88\x92")) {  // U+2212 MINUS SIGN
            sign = -1;
            hhmm = rest.substr(3);
        } else {
            return std::nullopt;
        }
        int off_hour = 0, off_minute = 0;
        if (hhmm.size() != 5 || !read_digits(hhmm, 0, 2, off_hour) || hhmm[2] != ':' ||
            !read_digits(hhmm, 3, 2, off_minute) || off_hour > 23 || off_minute > 59) {
            return std::nullopt;
        }
        // The sign covers hours and minutes together: "-05:30" gives -(18000 + 1800) = -19800.
        offset = sign * (off_hour * 3600 + off_minute * 60);
    }
    // Local time minus offset gives UTC: 12:00:00+02:00 is 43200 - 7200 = 36000 seconds into the
    // day, or 10:00.
    return days_from_civil(*date) * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second - offset;
}

std::string read_dismissed_at(const nlohmann::json& dump) {
    return get_text(dump, "dismissedAt");
}

std::string external_id_of(const nlohmann::json& element) {
    return std::string(EXTERNAL_ID_PREFIX) + get_text(element, "id");
}

}  // namespace quillmark::legacy
