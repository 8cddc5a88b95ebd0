/*
 * Converts between instants in seconds and the local calendar, using the C library for the zone's
 * rules and plain arithmetic for the day count. The central step finds the instants that show a
 * given wall time by trying each UTC offset seen nearby and converting back to check. Wall times
 * and today's midnight both build on it, taking the earliest match and falling back when there is
 * none.
 */
#include "common/local_time.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/clock.hpp"

namespace quillmark {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int m, int d) {
    // Years are counted from March, so a leap day comes last and shifts no later month. For
    // 1970-01-01 the year becomes 1969, era 4, year 369 of the era and day 306, which adds up to
    // 719468 and so to day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::tm local_fields(int64_t instant) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}

}  // namespace

LocalDate local_date_of(int64_t instant) {
    const std::tm fields = local_fields(instant);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

int weekday_of(const LocalDate& date) {
    const int64_t days = days_from_civil(date.year, date.month, date.day);
    // The remainder is negative before 1970, so 7 is added first: day -1 gives 10 % 7 = 3, a
    // Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

std::string date_text(const LocalDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::vector<int64_t> local_instants(const LocalDate& date, int hour, int minute, int second) {
    // The wall time read as if it were UTC; each UTC offset the zone uses around it gives one
    // candidate instant, kept when the local clock really shows that time then.
    const int64_t wall = days_from_civil(date.year, date.month, date.day) * 86400 + hour * 3600 +
                         minute * 60 + second;
    std::vector<int64_t> offsets;
    // The window is wider than any UTC offset, so it spans the real instant and a clock change
    // close to it.
    for (int64_t probe = wall - 36 * 3600; probe <= wall + 36 * 3600; probe += 3 * 3600) {
        const long offset = local_fields(probe).tm_gmtoff;
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
            offsets.push_back(offset);
        }
    }
    std::vector<int64_t> instants;
    for (const int64_t offset : offsets) {
        const int64_t candidate = wall - offset;
        // With offsets of 3600 and 7200, a 02:30 that occurs twice passes for both, while a
        // skipped 02:30 comes back as 01:30 or 03:30 and fails. An impossible date such as 30
        // February fails too.
        const std::tm f = local_fields(candidate);
        if (f.tm_year + 1900 == date.year && f.tm_mon + 1 == date.month && f.tm_mday == date.day &&
            f.tm_hour == hour && f.tm_min == minute && f.tm_sec == second &&
            std::find(instants.begin(), instants.end(), candidate) == instants.end()) {
            instants.push_back(candidate);
        }
    }
    // Offsets were collected in probe order; the larger offset gives the earlier instant.
    std::sort(instants.begin(), instants.end());
    return instants;
}

int64_t local_wall_time(const LocalDate& date, int hour, int minute) {
    const std::vector<int64_t> instants = local_instants(date, hour, minute);
    if (!instants.empty()) return instants.front();
    std::tm fields{};
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // Leaves it to mktime to decide whether summer time applies.
    fields.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&fields));
}

LocalToday local_today() {
    const int64_t now = now_seconds();
    const LocalDate today = local_date_of(now);
    const std::vector<int64_t> midnights = local_instants(today, 0, 0);
    return {today, midnights.empty() ? now_seconds() : midnights.front()};
}

}  // namespace quillmark
