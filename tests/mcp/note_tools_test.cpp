/*
 * Runs the note, routine and report tools by name against a real plan and compares their exact
 * output. The fixture fixes the zone at UTC and the clock at noon on Friday 2025-03-07, which
 * makes created times, overdue tasks and counts predictable. Data goes in through the tools where
 * they can make it, and through SQL where a test needs rows that they would not produce. Refusals
 * show up as text that starts with "error: ".
 */
#include <gtest/gtest.h>

#include <string>

#include "mcp/tool_bodies.hpp"
#include "support/instants.hpp"
#include "tool_call.hpp"

namespace {

using namespace quillmark::plan::testing;
using nlohmann::json;

class NoteTools : public ::testing::Test {
  protected:
    // The zone and the clock come first, so they are already in place when the plan is opened; db
    // needs plan to be built before it.
    ZoneScope zone{"UTC0"};
    FixedClock clock{FRIDAY_NOON};
    PlanFile plan;
    quillmark::plan::Connection db = plan.open();

    int64_t count(const std::string& sql) { return scalar(db, sql); }
};

TEST_F(NoteTools, NotesAreTrimmedAndListedNewestFirst) {
    // A body that is missing, blank, null, a number or sent under another key gets the same
    // refusal, and nothing is stored.
    for (const char* body :
         {R"({})", R"({"body":""})", R"({"body":"   "})", R"({"body":"\u3000\u3000"})",
          R"({"body":null})", R"({"body":5})", R"({"text":"x"})"}) {
        EXPECT_EQ(call_tool(db, "add_note", body), "error: Write the note in body.") << body;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM quick_notes"), 0);
    EXPECT_EQ(call_tool(db, "list_notes"), R"({"notes":[]})");

    // Only the ends are trimmed: the double space and the line break inside stay. The "id" sent
    // along is ignored, and the note is listed below as number 1.
    EXPECT_EQ(call_tool(db, "add_note", R"({"body":"  buy  milk\nand eggs \n","id":4})"),
              R"({"added":"buy  milk\nand eggs"})");
    // Adding a note leaves no entry in the activity log.
    EXPECT_EQ(count("SELECT COUNT(*) FROM plan_activity"), 0);
    EXPECT_EQ(call_tool(db, "list_notes", R"({"zzz":1})"),
              R"({"notes":[{"body":"buy  milk\nand eggs","created":"2025-03-07T12:00","id":1}]})");

    db.exec("UPDATE quick_notes SET done_at = 1");
    // The notes are made one second apart, so their times alone settle the order. The list stops
    // at 200, which leaves n50 to n249 of the 250.
    for (int i = 0; i < 250; ++i) {
        clock.set(FRIDAY_NOON + i);
        call_tool(db, "add_note", "{\"body\":\"n" + std::to_string(i) + "\"}");
    }
    const json notes = call_tool_json(db, "list_notes")["notes"];
    ASSERT_EQ(notes.size(), 200u);
    EXPECT_EQ(notes.front()["body"], "n249");
    EXPECT_EQ(notes.back()["body"], "n50");

    // Two notes made in the same second: the later one first, and the earliest drops off the end.
    call_tool(db, "add_note", R"({"body":"same second"})");
    // The clock still stands where the loop left it, so the new note shares its second with n249.
    // It takes one of the 200 places, and n51 to n249 fill the other 199.
    const json after = call_tool_json(db, "list_notes")["notes"];
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after[0]["body"], "same second");
    EXPECT_EQ(after[1]["body"], "n249");
    EXPECT_EQ(after.back()["body"], "n51");
}

TEST_F(NoteTools, RoutinesShowWeekdayNamesAndClockTimes) {
    EXPECT_EQ(call_tool(db, "list_routines"), R"({"routines":[]})");
    // Written with SQL so that a day number outside the week can be stored. Days count from 0 for
    // Sunday, so "7,0" reads as "?" and "Sun". The reminder is in minutes after midnight: 540 is
    // 09:00 and 65 is 01:05.
    db.exec(
        "INSERT INTO routines (title, project, priority, estimate_minutes, days, remind_minute, "
        "active, created_at) VALUES "
        "('b standup', 'Work', 'high', 15, '1,2,3,4,5', 540, 1, 0),"
        "('A odd', '', 'normal', NULL, '7,0', 65, 0, 0),"
        "('c none', '', 'low', NULL, '', NULL, 1, 0)");
    // The routines come in order of title, not of id, and a switched-off one is listed too. An
    // empty day list gives an empty array, while a missing reminder or estimate gives null.
    EXPECT_EQ(
        call_tool(db, "list_routines"),
        R"({"routines":[)"
        R"({"active":false,"days":["?","Sun"],"estimate_minutes":null,"id":2,"priority":"normal","project":"","remind_at":"01:05","title":"A odd"},)"
        R"({"active":true,"days":["Mon","Tue","Wed","Thu","Fri"],"estimate_minutes":15,"id":1,"priority":"high","project":"Work","remind_at":"09:00","title":"b standup"},)"
        R"({"active":true,"days":[],"estimate_minutes":null,"id":3,"priority":"low","project":"","remind_at":null,"title":"c none"}]})");
}

// The start date is checked in full, for presence and then for form, before the end date is looked
// at. A number counts as missing, but an empty text counts as present and is refused as a date.
TEST_F(NoteTools, ReportArgumentsAreCheckedInOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({})", "error: from_date is needed."},
        {R"({"from_date":20250301})", "error: from_date is needed."},
        {R"({"from_date":"March"})", "error: \"March\" isn't a YYYY-MM-DD date."},
        {R"({"from_date":"2025-03-01"})", "error: to_date is needed."},
        {R"({"from_date":"2025-03-01","to_date":""})", "error: \"\" isn't a YYYY-MM-DD date."},
        {R"({"from_date":"2025-03-02","to_date":"2025-03-01"})",
         "error: to_date must be on or after from_date."},
    };
    for (const auto& [arguments, outcome] : cases) {
        EXPECT_EQ(call_tool(db, "time_report", arguments), outcome) << arguments;
    }
    // Equal dates are allowed and mean that one day. Without data the maps and lists are still
    // written, empty.
    EXPECT_EQ(call_tool(db, "time_report", R"({"from_date":"2025-03-01","to_date":"2025-03-01"})"),
              R"({"done":[],"from_date":"2025-03-01","overdue":[],"tasks_added":0,)"
              R"("to_date":"2025-03-01","tracked_minutes_by_day":{},)"
              R"("tracked_minutes_by_project":{},"tracked_minutes_total":0})");
}

TEST_F(NoteTools, ReportSumsSpansPerProjectAndStartingDay) {
    const int64_t day = 1741305600;  // 2025-03-07 00:00 UTC
    call_tool(db, "create_task", R"({"title":"a","project":"Alpha"})");
    call_tool(db, "create_task", R"({"title":"b","project":"Beta"})");
    call_tool(db, "create_task", R"({"title":"c"})");
    call_tool(db, "create_task", R"({"title":"d","project":"No project","due_date":"2025-03-06"})");
    // Writes the row directly, which allows entries in the past and one for task 99, which doesn't
    // exist.
    const auto entry = [&](int task, int64_t start, int64_t end) {
        db.exec("INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (" +
                std::to_string(task) + "," + std::to_string(start) + "," + std::to_string(end) +
                ")");
    };
    entry(1, day - 86400 + 3600, day - 86400 + 3690);           // 90 s on 03-06
    entry(2, day - 86400 + 7200, day - 86400 + 7290);           // 90 s on 03-06
    entry(3, day - 86400 + 9000, day - 86400 + 9030);           // 30 s, no project
    entry(99, day - 86400 + 10000, day - 86400 + 10060);        // a deleted task
    entry(4, day - 86400 + 84600, day + 2700);                  // 23:30 -> 00:45
    entry(1, day - 3 * 86400 + 86000, day - 2 * 86400 + 3600);  // began before from_date
    // Seconds are summed first and cut to minutes at the end, separately for each figure. "No
    // project" gathers the task without a project, the deleted task and the project of that very
    // name: 30 + 60 + 4500 s = 76 minutes. A span belongs to the day it starts, so all 75 minutes
    // of task 4 fall on 03-06. The last entry counts only from midnight of 03-05, 3600 of its 4000
    // s. The total is 8370 s = 139 minutes, though the projects add up to 138.
    EXPECT_EQ(
        call_tool(db, "time_report", R"({"from_date":"2025-03-05","to_date":"2025-03-07"})"),
        R"({"done":[],"from_date":"2025-03-05","overdue":[{"bucket":"today","completed":null,)"
        R"("due_date":"2025-03-06","estimate_minutes":null,"from_routine":false,"id":4,)"
        R"("priority":"normal","project":"No project","remind_at":null,"status":"todo",)"
        R"("timer_running":false,"title":"d","tracked_minutes":0}],"tasks_added":4,)"
        R"("to_date":"2025-03-07","tracked_minutes_by_day":{"2025-03-05":60,"2025-03-06":79},)"
        R"("tracked_minutes_by_project":{"Alpha":61,"Beta":1,"No project":76},)"
        R"("tracked_minutes_total":139})");
}

TEST_F(NoteTools, ReportPeriodsFollowTheDaysOfAClockChange) {
    // Takes the place of the fixture's UTC for this test.
    ZoneScope new_york("EST5EDT,M3.2.0,M11.1.0");
    const json short_day =
        call_tool_json(db, "time_report", R"({"from_date":"2025-03-09","to_date":"2025-03-09"})");
    EXPECT_EQ(short_day["to_date"], "2025-03-10");  // 24 h after a 23-hour day's midnight
    const json long_day =
        call_tool_json(db, "time_report", R"({"from_date":"2025-11-02","to_date":"2025-11-02"})");
    // This day has 25 hours, so 24 hours after its midnight is 23:00 on the same date.
    EXPECT_EQ(long_day["to_date"], "2025-11-02");
    // The two days themselves are compared. Twenty-four hours from midnight of 03-09 reach an hour
    // into 03-10, yet the dates are still refused as reversed.
    EXPECT_EQ(call_tool(db, "time_report", R"({"from_date":"2025-03-10","to_date":"2025-03-09"})"),
              "error: to_date must be on or after from_date.");
}

// Takes seconds and gives whole minutes: 119 becomes 1. A key that comes to 0 minutes is kept, and
// an empty map gives an empty object, not null.
TEST(MinutesMap, TruncatesEveryKey) {
    EXPECT_EQ(quillmark::mcp::render_minutes_map({}), json::object());
    EXPECT_EQ(quillmark::mcp::render_minutes_map({{"a", 59}, {"b", 120}, {"c", 119}}),
              json({{"a", 0}, {"b", 2}, {"c", 1}}));
}

}  // namespace
