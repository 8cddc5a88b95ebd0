#include "common/calendar.hpp"

#include <time.h>

#include <algorithm>
#include <vector>

#include "common/clock.hpp"

namespace quillmark {
namespace {

// Division rounded towards minus infinity.
int64_t floor_div(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool day_in_calendar(int64_t day) {
    static const int64_t first = days_from_civil({static_cast<int>(CALENDAR_FIRST_YEAR), 1, 1});
    static const int64_t last = days_from_civil({static_cast<int>(CALENDAR_LAST_YEAR), 12, 31});
    return day >= first && day <= last;
}

bool instant_in_calendar(int64_t instant) {
    return day_in_calendar(floor_div(instant, SECONDS_PER_DAY));
}

// Seconds the local clock is ahead of UTC at an instant; the zone is read afresh, so a changed TZ
// is followed. Nothing when the C library cannot place the instant.
std::optional<int64_t> local_offset_at(int64_t instant) {
    tzset();
    const time_t t = static_cast<time_t>(instant);
    struct tm fields {};
    if (localtime_r(&t, &fields) == nullptr) return std::nullopt;
    return fields.tm_gmtoff;
}

// Every offset the zone uses around a wall time counted like UTC seconds. No zone's offset reaches
// 36 hours, and none stays in force for less than the 3-hour step.
std::vector<int64_t> offsets_around(int64_t wall) {
    std::vector<int64_t> offsets;
    for (int64_t probe = wall - 36 * 3600; probe <= wall + 36 * 3600; probe += 3 * 3600) {
        if (!instant_in_calendar(probe)) continue;
        const auto offset = local_offset_at(probe);
        if (offset && std::find(offsets.begin(), offsets.end(), *offset) == offsets.end()) {
            offsets.push_back(*offset);
        }
    }
    return offsets;
}

// The decimal digits of a value that is not negative, with leading zeros up to the width. Written
// by hand: the protocol server writes several date texts for every task row.
void append_digits(std::string& out, int64_t value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count < width) digits[count++] = '0';
    while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

int64_t days_from_civil(const LocalDate& date) {
    // Era arithmetic over 400-year cycles, counted from 1 March so that leap days end a year.
    const int64_t y = static_cast<int64_t>(date.year) - (date.month <= 2);
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalDate civil_from_days(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

bool is_calendar_date(int64_t year, int64_t month, int64_t day) {
    static constexpr int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < CALENDAR_FIRST_YEAR || year > CALENDAR_LAST_YEAR || month < 1 || month > 12) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day >= 1 && day <= (month == 2 && leap ? 29 : days_in[month - 1]);
}

int weekday_of(const LocalDate& date) {
    const int64_t days = days_from_civil(date) + 4;  // 1970-01-01 was a Thursday
    return static_cast<int>(days - floor_div(days, 7) * 7);
}

std::string date_text(const LocalDate& date) {
    std::string text;
    text.reserve(16);
    if (date.year < 0) text.push_back('-');
    if (date.year > 9999) text.push_back('+');
    append_digits(text, date.year < 0 ? -static_cast<int64_t>(date.year) : date.year, 4);
    text.push_back('-');
    append_digits(text, date.month, 2);
    text.push_back('-');
    append_digits(text, date.day, 2);
    return text;
}

std::string date_time_text(const LocalDateTime& time) {
    std::string text = date_text(time.date);
    text.push_back('T');
    append_digits(text, time.hour, 2);
    text.push_back(':');
    append_digits(text, time.minute, 2);
    return text;
}

std::optional<LocalDateTime> local_date_time_of(int64_t instant) {
    if (!instant_in_calendar(instant)) return std::nullopt;
    const auto offset = local_offset_at(instant);
    if (!offset) return std::nullopt;
    const int64_t local = instant + *offset;
    const int64_t day = floor_div(local, SECONDS_PER_DAY);
    const auto second_of_day = static_cast<int>(local - day * SECONDS_PER_DAY);
    return LocalDateTime{civil_from_days(day), second_of_day / 3600, second_of_day / 60 % 60,
                         second_of_day % 60};
}

LocalDate local_date_of(int64_t instant) {
    return local_date_time_of(instant).value_or(LocalDateTime{}).date;
}

std::optional<int64_t> local_instant(const LocalDateTime& wall, SkippedTime skipped) {
    const int64_t shown = days_from_civil(wall.date) * SECONDS_PER_DAY + wall.hour * 3600 +
                          wall.minute * 60 + wall.second;
    std::optional<int64_t> earliest, pushed;
    const auto keep_earliest = [](std::optional<int64_t>& kept, int64_t candidate) {
        if (!kept || candidate < *kept) kept = candidate;
    };
    for (const int64_t offset : offsets_around(shown)) {
        const int64_t candidate = shown - offset;
        if (!instant_in_calendar(candidate)) continue;
        const auto here = local_offset_at(candidate);
        if (!here) continue;
        if (*here == offset) {
            keep_earliest(earliest, candidate);
        } else if (*here < offset) {
            // The candidate lies before a forward jump: the time is skipped, and counting it with
            // the offset in force before the jump places it the jump's length later.
            keep_earliest(pushed, shown - *here);
        } else if (skipped == SkippedTime::ShownAtJumpStart) {
            // The clock jumps forward exactly here from the time just before the wall time.
            const auto before = local_offset_at(candidate - 1);
            if (before && *before == offset) keep_earliest(earliest, candidate);
        }
    }
    if (earliest) return earliest;
    if (skipped == SkippedTime::PushedPastJump && pushed && instant_in_calendar(*pushed)) {
        return pushed;
    }
    return std::nullopt;
}

LocalToday local_today() {
    const int64_t now = now_seconds();
    const LocalDate today = local_date_of(now);
    const auto midnight = local_instant({today, 0, 0, 0}, SkippedTime::NoInstant);
    return {today, midnight ? *midnight : now_seconds()};
}

}  // namespace quillmark
