#pragma once
// The one calendar of the program: proleptic Gregorian day arithmetic, and local dates and
// wall-clock times in the process's time zone (TZ honoured through the C library and read afresh on
// every call). The store, the protocol server and the legacy import all resolve local times here;
// where their rules differ, the caller names the rule (SkippedTime).
#include <cstdint>
#include <optional>
#include <string>

namespace quillmark {

inline constexpr int64_t SECONDS_PER_DAY = 86400;

// The years that have calendar dates; an instant whose UTC day lies outside them has none.
inline constexpr int64_t CALENDAR_FIRST_YEAR = -262143;
inline constexpr int64_t CALENDAR_LAST_YEAR = 262142;

struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

struct LocalDateTime {
    LocalDate date;
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

// Days since 1970-01-01 of a date, and the date of such a day number.
int64_t days_from_civil(const LocalDate& date);
LocalDate civil_from_days(int64_t days);

// Whether the numbers name a day of the calendar (29 February only in leap years).
bool is_calendar_date(int64_t year, int64_t month, int64_t day);

// 0 = Sunday, 1 = Monday ... 6 = Saturday.
int weekday_of(const LocalDate& date);

// "%Y-%m-%d": the year in four digits with leading zeros, a minus sign before a negative year and a
// plus sign before one past 9999, so that the text reads back as the same year.
std::string date_text(const LocalDate& date);

// "%Y-%m-%dT%H:%M" in the same form; seconds are dropped.
std::string date_time_text(const LocalDateTime& time);

// The local date and time of an instant, with the offset in force at that instant; nothing when the
// instant has no calendar date.
std::optional<LocalDateTime> local_date_time_of(int64_t instant);

// The local calendar date of an instant of the calendar (the store's clock readings).
LocalDate local_date_of(int64_t instant);

// How a wall-clock time that the clocks skip when they go forward is resolved. A time that occurs
// twice, when they go back, always resolves to the earlier instant.
enum class SkippedTime {
    // It has no instant: a reminder time or a due time of the import.
    NoInstant,
    // Only a day's midnight read from a day text: a jump that begins exactly at that time leaves it
    // shown once, at the instant of the jump; any other skipped time has no instant.
    ShownAtJumpStart,
    // It falls the jump's length later, as mktime places it: a routine's reminder minute.
    PushedPastJump,
};

// The earliest instant at which the local clock shows the wall-clock time, resolved by the rule;
// nothing when there is none in the calendar.
std::optional<int64_t> local_instant(const LocalDateTime& wall, SkippedTime skipped);

struct LocalToday {
    LocalDate date;
    int64_t midnight = 0;  // the earlier local 00:00 of the date; the current instant when skipped
};

// Today's local date and its midnight, from the store's clock.
LocalToday local_today();

}  // namespace quillmark
