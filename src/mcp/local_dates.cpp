#include "mcp/local_dates.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/error.hpp"
#include "common/text.hpp"

namespace quillmark::mcp {

namespace {

// The proleptic Gregorian years that have calendar dates here.
constexpr int64_t MIN_YEAR = -262143;
constexpr int64_t MAX_YEAR = 262142;
constexpr int64_t SECONDS_PER_DAY = 86400;

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

int64_t floor_div(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date (era arithmetic over 400-year cycles).
int64_t days_from_civil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool is_leap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int64_t y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

bool day_in_calendar(int64_t day) {
    static const int64_t first = days_from_civil(MIN_YEAR, 1, 1);
    static const int64_t last = days_from_civil(MAX_YEAR, 12, 31);
    return day >= first && day <= last;
}

bool instant_in_calendar(int64_t instant) {
    return day_in_calendar(floor_div(instant, SECONDS_PER_DAY));
}

// Seconds the local clock is ahead of UTC at an instant in the calendar's range, asked afresh so a
// changed time-zone setting is followed.
std::optional<int64_t> local_offset_at(int64_t instant) {
    tzset();
    const time_t t = static_cast<time_t>(instant);
    struct tm parts {};
    if (localtime_r(&t, &parts) == nullptr) return std::nullopt;
    return parts.tm_gmtoff;
}

// The instants at which the local clock reads `wall` (a local date and time counted like UTC
// seconds), earliest first. A wall time at which the clock jumps forward counts as shown once, at
// the jump.
std::vector<int64_t> instants_showing(int64_t wall) {
    std::vector<int64_t> offsets;
    for (int64_t probe = wall - 2 * SECONDS_PER_DAY; probe <= wall + 2 * SECONDS_PER_DAY;
         probe += SECONDS_PER_DAY / 2) {
        if (!instant_in_calendar(probe)) continue;
        if (auto offset = local_offset_at(probe)) offsets.push_back(*offset);
    }
    std::vector<int64_t> instants;
    for (int64_t offset : offsets) {
        const int64_t candidate = wall - offset;
        if (!instant_in_calendar(candidate)) continue;
        const auto here = local_offset_at(candidate);
        if (!here) continue;
        const bool shown = *here == offset;
        // The second before may lie outside the calendar (its very first instant): the C library
        // still answers there, and a missing answer only means no jump is known to start here.
        const auto before = local_offset_at(candidate - 1);
        const bool jump_starts_here = before && *before == offset && *here > offset;
        if (shown || jump_starts_here) instants.push_back(candidate);
    }
    std::sort(instants.begin(), instants.end());
    instants.erase(std::unique(instants.begin(), instants.end()), instants.end());
    return instants;
}

std::string format_local(int64_t instant, bool with_time) {
    if (!instant_in_calendar(instant)) return {};
    const auto offset = local_offset_at(instant);
    if (!offset) return {};
    const int64_t local = instant + *offset;
    const int64_t day = floor_div(local, SECONDS_PER_DAY);
    const int64_t second_of_day = local - day * SECONDS_PER_DAY;
    const CivilDate date = civil_from_days(day);
    // Years past 9999 carry a plus sign so the text reads back as the same year.
    const char* year_format = date.year < 0 ? "-%04lld" : date.year > 9999 ? "+%lld" : "%04lld";
    char year[24];
    std::snprintf(year, sizeof year, year_format,
                  static_cast<long long>(date.year < 0 ? -date.year : date.year));
    char text[64];
    if (with_time) {
        std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d", year, date.month, date.day,
                      static_cast<int>(second_of_day / 3600),
                      static_cast<int>(second_of_day / 60 % 60));
    } else {
        std::snprintf(text, sizeof text, "%s-%02d-%02d", year, date.month, date.day);
    }
    return text;
}

// Reads the fields of a day or time text from left to right. Numeric fields may be preceded by
// white space; every failure leaves ok() false.
class FieldReader {
  public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    bool ok() const { return ok_; }
    bool at_end() const { return pos_ >= text_.size(); }

    // A year: a sign and one or more digits, or one to four digits without a sign.
    int64_t year() {
        skip_white_space();
        bool negative = false, signed_year = false;
        if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            negative = text_[pos_] == '-';
            signed_year = true;
            ++pos_;
        }
        const int64_t value = digits(1, signed_year ? SIZE_MAX : 4);
        if (value > MAX_YEAR + 1) ok_ = false;  // also keeps the accumulated value small
        return negative ? -value : value;
    }

    // A field of one or two digits after optional white space.
    int small_field() {
        skip_white_space();
        return static_cast<int>(digits(1, 2));
    }

    void literal(char c) {
        if (at_end() || text_[pos_] != c) {
            ok_ = false;
            return;
        }
        ++pos_;
    }

    // One or more white-space characters.
    void blank() {
        const std::size_t before = pos_;
        skip_white_space();
        if (pos_ == before) ok_ = false;
    }

    bool next_is(char c) const { return !at_end() && text_[pos_] == c; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ok_ = true;

    int64_t digits(std::size_t min_count, std::size_t max_count) {
        int64_t value = 0;
        std::size_t count = 0;
        while (!at_end() && count < max_count && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (value <= MAX_YEAR + 1) value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        if (count < min_count) ok_ = false;
        return value;
    }

    void skip_white_space() {
        // trim() knows which characters are white space; a sentinel keeps it from trimming the end.
        const std::string rest = std::string(text_.substr(pos_)) + "x";
        pos_ += rest.size() - trim(rest).size();
    }
};

// Reads "Y-M-D" at the start of the reader; nullopt when the fields name no day of the calendar.
std::optional<int64_t> read_day(FieldReader& reader) {
    const int64_t year = reader.year();
    reader.literal('-');
    const int month = reader.small_field();
    reader.literal('-');
    const int day = reader.small_field();
    if (!reader.ok() || year < MIN_YEAR || year > MAX_YEAR || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month)) {
        return std::nullopt;
    }
    return days_from_civil(year, month, day);
}

std::string quoted(std::string_view text, const char* words) {
    return "\"" + std::string(text) + "\" " + words;
}

// The earliest instant at which the clock reads `wall`, if any lies in the calendar.
std::optional<int64_t> earliest_instant(int64_t wall) {
    const std::vector<int64_t> instants = instants_showing(wall);
    if (instants.empty() || !instant_in_calendar(instants.front())) return std::nullopt;
    return instants.front();
}

}  // namespace

std::string format_local_date(int64_t instant) {
    return format_local(instant, false);
}

std::string format_local_datetime(int64_t instant) {
    return format_local(instant, true);
}

int64_t parse_local_date(std::string_view text) {
    const std::string trimmed = trim(text);
    FieldReader reader(trimmed);
    const auto day = read_day(reader);
    if (!day || !reader.at_end()) throw Error(quoted(text, "isn't a YYYY-MM-DD date."));
    const auto midnight = earliest_instant(*day * SECONDS_PER_DAY);
    if (!midnight) throw Error(quoted(text, "isn't a valid local date."));
    return *midnight;
}

int64_t parse_local_datetime(std::string_view text) {
    const std::string trimmed = trim(text);
    FieldReader reader(trimmed);
    const auto day = read_day(reader);
    const bool t_form = reader.next_is('T');
    if (t_form) {
        reader.literal('T');
    } else {
        reader.blank();
    }
    const int hour = reader.small_field();
    reader.literal(':');
    const int minute = reader.small_field();
    int second = 0;
    if (t_form && reader.next_is(':')) {
        reader.literal(':');
        second = reader.small_field();
    }
    if (!day || !reader.ok() || !reader.at_end() || hour > 23 || minute > 59 || second > 59) {
        throw Error(quoted(trimmed, "isn't a YYYY-MM-DDTHH:MM time."));
    }
    const auto instant =
        earliest_instant(*day * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second);
    if (!instant) throw Error(quoted(trimmed, "isn't a valid local time."));
    return *instant;
}

}  // namespace quillmark::mcp
