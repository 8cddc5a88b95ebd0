/*
 * Checks how stored tasks and routines turn into JSON rows, including tracked minutes, dates and
 * the length of notes. The task cases start from one plain task, change the fields under test and
 * pass it to task_to_json, whose second argument picks the list form (false) or the detail form
 * (true). Whole rows are compared as exact text, so a changed key, order or null shows up. Results
 * that depend on the present moment or the time zone need the clock or zone object alive while the
 * row is built.
 */
#include "mcp/rows.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "mcp/jsonrpc.hpp"
#include "mcp/routine_rows.hpp"
#include "support/instants.hpp"
#include "support/plan_file.hpp"

namespace {

using quillmark::plan::testing::FRIDAY_NOON;
using namespace quillmark;
using nlohmann::json;
using quillmark::mcp::task_to_json;
using quillmark::mcp::write_json;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

plan::Task plain_task() {
    plan::Task task;
    task.id = 3;
    task.title = "Write";
    task.status = "todo";
    task.priority = "normal";
    task.bucket = "today";
    return task;
}

TEST(TaskRows, TrackedMinutesCountTheRunningTimerAndTruncate) {
    quillmark::plan::testing::FixedClock clock(FRIDAY_NOON);
    struct Case {
        int64_t tracked;
        std::optional<int64_t> started;
        int64_t minutes;
        bool running;
    };
    // The sum is stored seconds plus the time since the start, divided by 60 and truncated: 30 +
    // 90 = 120 gives 2, while 119 gives 1. A start 500 seconds ahead of the clock adds nothing, so
    // 60 stays 1, yet the timer still counts as running.
    const Case cases[] = {
        {30, FRIDAY_NOON - 90, 2, true},
        {119, std::nullopt, 1, false},
        {59, std::nullopt, 0, false},
        {120, std::nullopt, 2, false},
        {60, FRIDAY_NOON + 500, 1, true},
        {0, FRIDAY_NOON, 0, true},
        // Beyond the integers the sum holds at the largest one instead of wrapping round.
        {kMax, FRIDAY_NOON - 3600, kMax / 60, true},
        {kMax - 10, std::nullopt, (kMax - 10) / 60, false},
        {30, kMin, kMax / 60, true},
        {kMin, FRIDAY_NOON - 60, (kMin + 60) / 60, true},
    };
    for (const auto& c : cases) {
        plan::Task task = plain_task();
        task.tracked_seconds = c.tracked;
        task.timer_started_at = c.started;
        const json row = task_to_json(task, false);
        EXPECT_EQ(row["tracked_minutes"], c.minutes) << c.tracked;
        EXPECT_EQ(row["timer_running"], c.running) << c.tracked;
    }
}

TEST(TaskRows, ListAndDetailForms) {
    // Dates are written in local time, so the zone is pinned for the expected text to hold on
    // every machine.
    quillmark::plan::testing::ZoneScope zone("UTC0");
    plan::Task task = plain_task();
    // The list form leaves out files and updates, and also notes while they are empty; the detail
    // form writes all three even when empty.
    EXPECT_EQ(write_json(task_to_json(task, false)),
              R"({"bucket":"today","completed":null,"due_date":null,"estimate_minutes":null,)"
              R"("from_routine":false,"id":3,"priority":"normal","project":"","remind_at":null,)"
              R"("status":"todo","timer_running":false,"title":"Write","tracked_minutes":0})");
    EXPECT_EQ(
        write_json(task_to_json(task, true)),
        R"({"bucket":"today","completed":null,"due_date":null,"estimate_minutes":null,)"
        R"("files":[],"from_routine":false,"id":3,"notes":"","priority":"normal","project":"",)"
        R"("remind_at":null,"status":"todo","timer_running":false,"title":"Write",)"
        R"("tracked_minutes":0,"updates":[]})");

    task.routine_id = 12;
    task.estimate_minutes = 25;
    task.due_at = 1741366800;                                 // 2025-03-07 17:00
    task.remind_at = 1741338300;                              // 09:05
    // A completion time that cannot be written as a date gives an empty string, which keeps it
    // distinct from the null of an uncompleted task.
    task.completed_at = std::numeric_limits<int64_t>::max();  // no calendar date
    task.notes = " ";
    task.files = {{1, "/tmp/a b.txt", "a b.txt", 0, false}};
    // This is 59 seconds after the reminder and still reads 09:05, as seconds are dropped and not
    // rounded.
    task.comments = {{1, "first", 1741338359}};
    EXPECT_EQ(write_json(task_to_json(task, true)),
              R"({"bucket":"today","completed":"","due_date":"2025-03-07","estimate_minutes":25,)"
              R"("files":[{"exists":false,"name":"a b.txt","path":"/tmp/a b.txt"}],)"
              R"("from_routine":true,"id":3,"notes":" ","priority":"normal","project":"",)"
              R"("remind_at":"2025-03-07T09:05","status":"todo","timer_running":false,)"
              R"("title":"Write","tracked_minutes":0,)"
              R"("updates":[{"at":"2025-03-07T09:05","body":"first"}]})");
    // A single blank is not empty, so the list form keeps it.
    EXPECT_EQ(task_to_json(task, false)["notes"], " ");
}

TEST(TaskRows, ListFormCutsNotesByCharacters) {
    plan::Task task = plain_task();
    std::string long_notes;
    // Each run of three mixes widths of 2, 4 and 1 bytes, so a cut that counted bytes would end
    // after 40 runs, far short of the expected 93.
    for (int i = 0; i < 300; ++i)
        long_notes += (i % 3 == 0) ? "\xc3\xa9" : (i % 3 == 1 ? "\xf0\x9f\x98\x80" : "a");
    task.notes = long_notes;
    const std::string cut = task_to_json(task, false)["notes"];
    // 280 characters: 93 runs of three (7 bytes each) and one more two-byte character.
    EXPECT_EQ(cut, long_notes.substr(0, 93 * 7 + 2));
    EXPECT_EQ(task_to_json(task, true)["notes"], long_notes);
    // Exactly 280 characters is the longest text that passes whole.
    task.notes = std::string(280, 'x');
    EXPECT_EQ(task_to_json(task, false)["notes"], task.notes);
}

TEST(RoutineRows, OddStoredValuesStillMakeRows) {
    plan::Routine routine;
    routine.title = "Odd";
    // Day 7 has no name and becomes "?", the repeated 0 stays twice, and minute 1500 is 25 * 60,
    // written as "25:00" without wrapping to the next day.
    routine.days = {7, 0, 0};
    routine.remind_minute = 1500;
    EXPECT_EQ(write_json(mcp::collect_routine_rows({routine})),
              R"([{"active":true,"days":["?","Sun","Sun"],"estimate_minutes":null,"id":null,)"
              R"("priority":"normal","project":"","remind_at":"25:00","title":"Odd"}])");
}

}  // namespace
