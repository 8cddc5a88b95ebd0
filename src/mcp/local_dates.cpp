#include "mcp/local_dates.hpp"

#include <cstdint>
#include <optional>

#include "common/calendar.hpp"
#include "common/error.hpp"
#include "common/text.hpp"

namespace quillmark::mcp {

namespace {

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
        if (value > CALENDAR_LAST_YEAR + 1) ok_ = false;  // also keeps the accumulated value small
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
            if (value <= CALENDAR_LAST_YEAR + 1) value = value * 10 + (text_[pos_] - '0');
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
std::optional<LocalDate> read_day(FieldReader& reader) {
    const int64_t year = reader.year();
    reader.literal('-');
    const int month = reader.small_field();
    reader.literal('-');
    const int day = reader.small_field();
    if (!reader.ok() || !is_calendar_date(year, month, day)) return std::nullopt;
    return LocalDate{static_cast<int>(year), month, day};
}

std::string quoted(std::string_view text, const char* words) {
    return "\"" + std::string(text) + "\" " + words;
}

}  // namespace

std::string format_local_date(int64_t instant) {
    const auto local = local_date_time_of(instant);
    return local ? date_text(local->date) : std::string();
}

std::string format_local_datetime(int64_t instant) {
    const auto local = local_date_time_of(instant);
    return local ? date_time_text(*local) : std::string();
}

int64_t parse_local_date(std::string_view text) {
    const std::string trimmed = trim(text);
    FieldReader reader(trimmed);
    const auto day = read_day(reader);
    if (!day || !reader.at_end()) throw Error(quoted(text, "isn't a YYYY-MM-DD date."));
    // A jump forward that begins at midnight still leaves the day a start, at the jump.
    const auto midnight = local_instant({*day, 0, 0, 0}, SkippedTime::ShownAtJumpStart);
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
    // Every minute a forward change skips is refused, its first one too.
    const auto instant = local_instant({*day, hour, minute, second}, SkippedTime::NoInstant);
    if (!instant) throw Error(quoted(trimmed, "isn't a valid local time."));
    return *instant;
}

}  // namespace quillmark::mcp
