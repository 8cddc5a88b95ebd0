#pragma once
// Local calendar dates and wall-clock times in the process's time zone (TZ honoured through the C
// library), for routine days, reminder times and the day texts stored in the plan.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

// The local calendar date of an instant.
LocalDate local_date_of(int64_t instant);

// 0 = Sunday, 1 = Monday ... 6 = Saturday.
int weekday_of(const LocalDate& date);

// "%Y-%m-%d".
std::string date_text(const LocalDate& date);

// Every instant at which the local clock shows this date and time, earliest first: one on an
// ordinary day, two when the clocks are turned back across it, none when it is skipped.
std::vector<int64_t> local_instants(const LocalDate& date, int hour, int minute, int second = 0);

// The instant of a wall-clock time on a date, resolved by mktime: the earlier one when the time
// occurs twice, and the time pushed past the gap when the clocks skip it.
int64_t local_wall_time(const LocalDate& date, int hour, int minute);

struct LocalToday {
    LocalDate date;
    int64_t midnight = 0;  // the earlier local 00:00 of the date; the current instant when skipped
};

// Today's local date and its midnight, from the store's clock.
LocalToday local_today();

}  // namespace quillmark
