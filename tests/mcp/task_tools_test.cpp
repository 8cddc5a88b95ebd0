/*
 * Runs the task tools by name against a plan database opened for each test and checks both the
 * answer text and the rows left behind. Calls go through call_tool or call_tool_json on the one
 * connection of the TaskTools fixture, which also sets the zone to UTC and the clock to a fixed
 * noon; tests that measure time move that clock by hand. Direct SQL on the same connection
 * prepares special states and counts rows afterwards, and statement watchers show which tables a
 * call named. Calls within a test build on one another, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/instants.hpp"
#include "support/plan_dump.hpp"
#include "support/statement_watch.hpp"
#include "tool_call.hpp"

namespace {

using namespace quillmark::plan::testing;
using nlohmann::json;

// 2025-03-07 12:00:00 UTC.

struct Case {
    std::string tool;
    std::string arguments;
    // Compact JSON of the answer, or "error: " and the message. It is compared as a whole, so the
    // order of keys counts too.
    std::string outcome;
};

class TaskTools : public ::testing::Test {
  protected:
    // Declaration order matters: zone and clock are in place before the database is opened, and at
    // teardown the connection goes before the plan that opened it.
    ZoneScope zone{"UTC0"};
    FixedClock clock{FRIDAY_NOON};
    PlanFile plan;
    quillmark::plan::Connection db = plan.open();

    // A refused create throws from call_tool_json, so the test stops there instead of going on
    // without its task.
    int64_t create(const std::string& arguments) {
        return call_tool_json(db, "create_task", arguments)["id"].get<int64_t>();
    }
    int64_t count(const std::string& sql) { return scalar(db, sql); }
    // The cases run in order on the same database, so what one of them writes is seen by the next.
    void expect_outcomes(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            EXPECT_EQ(call_tool(db, c.tool, c.arguments), c.outcome)
                << c.tool << " " << c.arguments;
        }
    }
};

TEST_F(TaskTools, IdsMustBeWrittenAsSigned64BitIntegers) {
    // Task 1 has to exist: if 1.0, "1" or true were turned into 1, the call would succeed instead
    // of giving the expected error.
    create(R"({"title":"Seven"})");
    const std::string missing = "error: id is needed.";
    const std::string gone = "error: That task no longer exists.";
    std::vector<Case> cases;
    // Each of the four tools gets twelve unusable arguments and three ids that have no task.
    // 9223372036854775808 is one above the signed 64-bit maximum and counts as no id, while
    // -9223372036854775808 is the minimum itself, so it is read and then not found.
    for (const char* tool : {"get_task", "update_task", "complete_task", "start_or_stop_timer"}) {
        for (const char* args :
             {R"({"id":1.0})", R"({"id":1e0})", R"({"id":"1"})", R"({"id":true})", R"({"id":null})",
              R"({"id":[1]})", R"({})", R"([1])", R"("id")", R"(null)",
              R"({"id":9223372036854775808})", R"({"ID":1})"}) {
            cases.push_back({tool, args, missing});
        }
        cases.push_back({tool, R"({"id":0})", gone});
        cases.push_back({tool, R"({"id":-3})", gone});
        cases.push_back({tool, R"({"id":-9223372036854775808})", gone});
    }
    // This tool asks for the body before the id, hence the body in both cases. An id without a
    // task surfaces here as the database's foreign key error, not as the "no longer exists" text.
    cases.push_back({"add_task_update", R"({"body":"x","id":"1"})", missing});
    cases.push_back(
        {"add_task_update", R"({"body":"x","id":0})", "error: FOREIGN KEY constraint failed"});
    expect_outcomes(cases);
    // Extra keys do not disturb a read, and the title shows that task 1 came through the refused
    // calls unchanged in name.
    EXPECT_EQ(call_tool_json(db, "get_task", R"({"id":1,"status":"done","zzz":1})")["title"],
              "Seven");
}

TEST_F(TaskTools, CreateReadsTitleBucketProjectThenTheOtherFields) {
    EXPECT_EQ(
        call_tool(
            db, "create_task",
            R"({"title":"  Call the bank ","project":" Home ","notes":"Ask about fees","priority":"high",
                      "estimate_minutes":30,"due_date":"2025-03-10","remind_at":"2025-03-10T09:00"})"),
        R"({"bucket":"today","completed":null,"due_date":"2025-03-10","estimate_minutes":30,)"
        R"("from_routine":false,"id":1,"notes":"Ask about fees","priority":"high","project":"Home",)"
        R"("remind_at":"2025-03-10T09:00","status":"todo","timer_running":false,)"
        R"("title":"Call the bank","tracked_minutes":0})");
    // The answer shows only the date; the column holds an instant, 17:00 on that day, which is
    // 61200 s after midnight UTC of 2025-03-10.
    EXPECT_EQ(count("SELECT due_at FROM tasks WHERE id = 1"), 1741564800 + 61200);

    // The first case has two faults and reports the title, so the title is judged before the
    // bucket. A title that is not a string counts as missing, while a blank one gets a message of
    // its own.
    const std::vector<Case> refused_before_insert = {
        {"create_task", R"({"title":42,"bucket":"nowhere"})", "error: A title is needed."},
        {"create_task", R"({})", "error: A title is needed."},
        {"create_task", R"({"title":"   "})", "error: Give the task a name."},
        {"create_task", R"({"title":"x","bucket":"Today"})", "error: Unknown bucket \"Today\"."},
    };
    expect_outcomes(refused_before_insert);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 1);

    // Failures after the insert leave no task either.
    const std::vector<Case> refused_after_insert = {
        {"create_task", R"({"title":"a","estimate_minutes":"30"})",
         "error: estimate_minutes must be a whole number."},
        {"create_task", R"({"title":"b","priority":"High"})", "error: Unknown priority \"High\"."},
        {"create_task", R"({"title":"c","due_date":"2025-02-30"})",
         "error: \"2025-02-30\" isn't a YYYY-MM-DD date."},
    };
    expect_outcomes(refused_after_insert);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 1);
    // The one log entry belongs to the first task, so the refused creates left no "Added" line
    // behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM plan_activity"), 1);

    // A bucket that is not a string is passed over and the default applies, whereas an unknown
    // name such as "Today" is refused.
    EXPECT_EQ(call_tool_json(db, "create_task", R"({"title":"d","bucket":5})")["bucket"], "today");
    // A status alone causes no follow-up; with notes it is applied and logged.
    EXPECT_EQ(call_tool_json(db, "create_task", R"({"title":"e","status":"done"})")["status"],
              "todo");
    const json done =
        call_tool_json(db, "create_task", R"({"title":"f","status":"done","notes":"n"})");
    EXPECT_EQ(done["status"], "done");
    EXPECT_EQ(done["completed"], "2025-03-07T12:00");
    EXPECT_EQ(count("SELECT COUNT(*) FROM plan_activity WHERE summary = 'Moved “f” to Done'"), 1);
}

// Reads and writes of the task row (statements that name `tasks`) among those begun.
struct TaskRowUse {
    int64_t reads = 0;
    int64_t writes = 0;
};
// The opening word decides, in capitals: a SELECT is a read, an INSERT or UPDATE a write, and a
// statement that starts with DELETE or WITH falls in neither count.
TaskRowUse task_row_use(const std::vector<std::string>& started) {
    TaskRowUse use;
    for (const std::string& sql : started) {
        if (!names_table(sql, "tasks")) continue;
        if (sql.starts_with("SELECT")) ++use.reads;
        if (sql.starts_with("INSERT") || sql.starts_with("UPDATE")) ++use.writes;
    }
    return use;
}

// With every field given, a new task is written once, with all of them, and read back once; an
// update reads the task before and after its one write.
TEST_F(TaskTools, EveryFieldIsWrittenInOneStatement) {
    // Created before the watch starts, so its statements are not counted. It also makes the
    // watched task number 2 and gives it something to be placed after.
    create(R"({"title":"Earlier"})");
    StatementStarts started(db);
    EXPECT_EQ(
        call_tool(
            db, "create_task",
            R"({"title":" Plan the route ","bucket":"this_week","project":" Trips ",)"
            R"("notes":"Check the ferries","priority":"urgent","status":"in_progress",)"
            R"("estimate_minutes":90,"due_date":"2025-03-10","remind_at":"2025-03-10T09:00"})"),
        R"({"bucket":"this_week","completed":null,"due_date":"2025-03-10","estimate_minutes":90,)"
        R"("from_routine":false,"id":2,"notes":"Check the ferries","priority":"urgent",)"
        R"("project":"Trips","remind_at":"2025-03-10T09:00","status":"in_progress",)"
        R"("timer_running":true,"title":"Plan the route","tracked_minutes":0})");
    // The counts after the update further down are exact for that call alone, so they rely on
    // take() beginning a new batch.
    TaskRowUse use = task_row_use(started.take());
    EXPECT_EQ(use.reads, 1);
    EXPECT_EQ(use.writes, 1);

    // One minute later, so that the completion and update times can be told from those of the
    // creation.
    clock.set(FRIDAY_NOON + 60);
    // Empty notes, an empty due_date and a null estimate each clear their field. The answer then
    // shows null for the date and the estimate but has no notes key at all.
    EXPECT_EQ(call_tool(db, "update_task",
                        R"({"id":1,"title":"Later","bucket":"backlog","project":"Home","notes":"",)"
                        R"("priority":"low","status":"done","estimate_minutes":null,"due_date":"",)"
                        R"("remind_at":"2025-03-08T08:30"})"),
              R"({"bucket":"backlog","completed":"2025-03-07T12:01","due_date":null,)"
              R"("estimate_minutes":null,"from_routine":false,"id":1,"priority":"low",)"
              R"("project":"Home","remind_at":"2025-03-08T08:30","status":"done",)"
              R"("timer_running":false,"title":"Later","tracked_minutes":0})");
    use = task_row_use(started.take());
    EXPECT_EQ(use.reads, 2);
    EXPECT_EQ(use.writes, 1);

    // Placed after the other task, and both sentences logged in order.
    EXPECT_EQ(count("SELECT sort_order FROM tasks WHERE id = 2"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM plan_activity WHERE task_id = 2 AND summary = "
                    "'Added “Plan the route”' AND id < (SELECT id FROM plan_activity WHERE "
                    "summary = 'Moved “Plan the route” to In progress')"),
              1);
    EXPECT_EQ(count("SELECT updated_at FROM tasks WHERE id = 1"), FRIDAY_NOON + 60);
    // The same call renamed the task to "Later", yet the log sentence carries the name it had
    // before.
    EXPECT_EQ(count("SELECT COUNT(*) FROM plan_activity WHERE summary = 'Moved “Earlier” to Done'"),
              1);
}

TEST_F(TaskTools, ListingFiltersAndCounts) {
    create(R"({"title":"a","bucket":"backlog","project":"Home"})");
    create(R"({"title":"b","bucket":"backlog","project":"home","status":"waiting","notes":"x"})");
    create(R"({"title":"c"})");
    db.exec("UPDATE tasks SET project = ' home' WHERE title = 'c'");  // the store would trim it
    create(R"({"title":"d","project":"CAFÉ"})");
    create(R"({"title":"e","project":"CAFé"})");
    create(R"({"title":"f"})");
    // Joins the one-letter titles in list order, so one string checks both which tasks were
    // selected and how they are sorted.
    const auto titles = [&](const std::string& arguments) {
        const json answer = call_tool_json(db, "list_tasks", arguments);
        std::string out;
        for (const auto& row : answer["tasks"]) out += row["title"].get<std::string>();
        EXPECT_EQ(answer["count"], answer["tasks"].size()) << arguments;
        EXPECT_EQ(answer["today"], "2025-03-07");
        return out;
    };
    // Project names match with ASCII letters folded and other characters exact: "café" finds e
    // (CAFé) but not d (CAFÉ). "HOME" finds a and b but not c, whose stored name has a leading
    // space. An empty project selects only the task without one. An unknown bucket or status gives
    // an empty list, not an error, and a value that is not a string sets no filter.
    const std::pair<std::string, std::string> cases[] = {
        {"{}", "abcdef"},
        {"[1]", "abcdef"},
        {"null", "abcdef"},
        {R"({"bucket":"backlog"})", "ab"},
        {R"({"bucket":"Backlog"})", ""},
        {R"({"bucket":null,"status":true,"project":3})", "abcdef"},
        {R"({"project":"HOME"})", "ab"},
        {R"({"project":"café"})", "e"},
        {R"({"project":"Café"})", "e"},
        {R"({"project":"cafÉ"})", "d"},
        {R"({"project":""})", "f"},
        {R"({"status":"waiting","bucket":"backlog"})", "b"},
        {R"({"status":"done"})", ""},
        {R"({"status":"finished"})", ""},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(titles(arguments), expected) << arguments;
    // c, d, e and f are in today, hence 4. The raw text is checked because a parsed answer would
    // not show that count comes first and today last.
    const std::string text = call_tool(db, "list_tasks", R"({"bucket":"today"})");
    EXPECT_EQ(text.substr(0, 10), R"({"count":4)");
    EXPECT_NE(text.find(R"(],"today":"2025-03-07"})"), std::string::npos);
}

TEST_F(TaskTools, DoneTasksAreListedOnlyWithinTheDayCount) {
    const int64_t recent = create(R"({"title":"recent"})");
    const int64_t older = create(R"({"title":"older"})");
    create(R"({"title":"open"})");
    call_tool(db, "complete_task", "{\"id\":" + std::to_string(recent) + "}");
    call_tool(db, "complete_task", "{\"id\":" + std::to_string(older) + "}");
    // complete_task stamps the current clock, so the times are moved by hand to one hour either
    // side of the one-day limit: 23 and 25 hours ago.
    db.exec("UPDATE tasks SET completed_at = " + std::to_string(FRIDAY_NOON - 23 * 3600) +
            " WHERE title = 'recent'");
    db.exec("UPDATE tasks SET completed_at = " + std::to_string(FRIDAY_NOON - 25 * 3600) +
            " WHERE title = 'older'");
    // Without a status filter the open task is always included: 1 means no done task, 2 adds
    // "recent" and 3 adds "older" too. 2.5 and "3" act like 0, not like 2 or 3. The largest 64-bit
    // number of days must reach back over everything, although its length in seconds does not fit
    // in 64 bits. With status done the open task drops out and only "recent" is left.
    const std::pair<std::string, int> cases[] = {
        {"{}", 1},
        {R"({"include_done_days":0})", 1},
        {R"({"include_done_days":-5})", 1},
        {R"({"include_done_days":2.5})", 1},
        {R"({"include_done_days":"3"})", 1},
        {R"({"include_done_days":1})", 2},
        {R"({"include_done_days":2})", 3},
        {R"({"include_done_days":9223372036854775807})", 3},
        {R"({"include_done_days":1,"status":"done"})", 1},
    };
    for (const auto& [arguments, listed] : cases) {
        EXPECT_EQ(call_tool_json(db, "list_tasks", arguments)["count"], listed) << arguments;
    }
}

// List rows show neither files nor updates, so list_tasks and time_report read neither table, and
// look at no attached file; get_task, whose row shows both, reads them.
TEST_F(TaskTools, ListingsReadNoFilesOrUpdates) {
    const int64_t id = create(R"({"title":"With both"})");
    const std::string by_id = "{\"id\":" + std::to_string(id) + "}";
    call_tool(db, "add_task_update", "{\"body\":\"half\",\"id\":" + std::to_string(id) + "}");
    // The row goes in by SQL, so no file has to exist at that path; get_task is still expected to
    // list it.
    db.exec("INSERT INTO task_files (task_id, path, name, added_at) VALUES (" + std::to_string(id) +
            ", '/nowhere/a.txt', 'a.txt', 1)");
    // Finished so that it shows in the report's done list as well as in list_tasks with a day
    // count of 1.
    call_tool(db, "complete_task", by_id);
    // Started only now, because the setup above writes to both detail tables.
    StatementWatch watch(db);
    const auto read_details = [&] {
        bool read = false;
        for (const auto& ran : watch.take()) {
            read =
                read || names_table(ran.sql, "task_files") || names_table(ran.sql, "task_comments");
        }
        return read;
    };
    EXPECT_EQ(call_tool_json(db, "list_tasks", R"({"include_done_days":1})")["count"], 1);
    EXPECT_EQ(call_tool_json(db, "time_report",
                             R"({"from_date":"2025-03-07","to_date":"2025-03-07"})")["done"]
                  .size(),
              1u);
    // Asked before get_task runs, whose reads would otherwise fall into the same batch.
    EXPECT_FALSE(read_details());
    EXPECT_EQ(call_tool_json(db, "get_task", by_id)["files"].size(), 1u);
    EXPECT_TRUE(read_details());
}

TEST_F(TaskTools, UpdateReportsTheFirstFailureInReadingOrder) {
    create(R"({"title":"a"})");
    // Where a call has several faults, the missing id is named before any field, and the fields
    // follow in the order estimate_minutes, due_date, remind_at. For task 9 the missing task is
    // reported ahead of its unknown status and bucket.
    expect_outcomes({
        {"update_task", R"({"estimate_minutes":1.5})", "error: id is needed."},
        {"update_task", R"({"id":1,"estimate_minutes":1.5,"due_date":"x","remind_at":"y"})",
         "error: estimate_minutes must be a whole number."},
        {"update_task", R"({"id":1,"due_date":"x","remind_at":"y"})",
         "error: \"x\" isn't a YYYY-MM-DD date."},
        {"update_task", R"({"id":9,"status":"finished","bucket":"nowhere"})",
         "error: That task no longer exists."},
        {"update_task", R"({"id":1,"priority":"low","status":"finished"})",
         "error: Unknown status \"finished\"."},
    });
    // The priority before the refused status is not written either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks WHERE priority = 'low'"), 0);

    clock.set(FRIDAY_NOON + 60);
    // An update without fields still counts as one: it changes nothing visible but moves
    // updated_at to the new time.
    const json same = call_tool_json(db, "update_task", R"({"id":1})");
    EXPECT_EQ(same["title"], "a");
    EXPECT_EQ(count("SELECT updated_at FROM tasks WHERE id = 1"), FRIDAY_NOON + 60);
    // The empty strings clear the dates, while the null notes and the numeric title are passed
    // over, so the title stays "a".
    const json cleared = call_tool_json(
        db, "update_task",
        R"({"id":1,"estimate_minutes":null,"due_date":"","remind_at":"","notes":null,"title":7})");
    EXPECT_EQ(cleared["due_date"], nullptr);
    EXPECT_EQ(cleared["title"], "a");
}

// A call that is refused writes nothing, wherever the refusal comes: before the insert, after it
// (a field that does not parse, the follow-up patch), at a later field of an update, or as a
// database error half-way.
TEST_F(TaskTools, RefusedCallsWriteNothing) {
    // A task in progress whose timer runs, so a completion or a toggle would stop it and count.
    db.exec(
        "INSERT INTO tasks (id, title, status, timer_started_at, sort_order, created_at, "
        "updated_at) VALUES (1, 'Running', 'in_progress', " +
        std::to_string(FRIDAY_NOON - 90) + ", 1, 5, 5)");
    // RAISE(ABORT) undoes only the statement that set it off and keeps the earlier writes of an
    // open transaction, so those vanish only if the tool rolls back as well. The text given here
    // comes out as the error message.
    const std::string refuse_entries =
        "CREATE TRIGGER refuse BEFORE INSERT ON time_entries BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END";
    // The condition lets the "Added" entry through, so a create gets past its insert and fails at
    // the later "Moved" entry.
    const std::string refuse_moves =
        "CREATE TRIGGER refuse BEFORE INSERT ON plan_activity WHEN NEW.summary LIKE 'Moved%' "
        "BEGIN SELECT RAISE(ABORT, 'log full'); END";
    // A blob stays a blob even in a text column, so reading the title as text fails. The update
    // that was sent must not stay behind when that happens.
    const std::string unreadable_task = "UPDATE tasks SET title = X'41' WHERE id = 1";
    const struct {
        std::string setup;
        Case call;
    } cases[] = {
        {"", {"create_task", R"({"bucket":"today"})", "error: A title is needed."}},
        {"", {"create_task", R"({"title":" "})", "error: Give the task a name."}},
        {"",
         {"create_task", R"({"title":"x","bucket":"later"})", "error: Unknown bucket \"later\"."}},
        {"",
         {"create_task", R"({"title":"x","notes":"n","estimate_minutes":"30"})",
          "error: estimate_minutes must be a whole number."}},
        {"",
         {"create_task", R"({"title":"x","notes":"n","due_date":"2025-02-30"})",
          "error: \"2025-02-30\" isn't a YYYY-MM-DD date."}},
        {"",
         {"create_task", R"({"title":"x","notes":"n","priority":"High"})",
          "error: Unknown priority \"High\"."}},
        {"",
         {"create_task", R"({"title":"x","notes":"n","project":"P","status":"finished"})",
          "error: Unknown status \"finished\"."}},
        {refuse_moves,
         {"create_task", R"({"title":"x","notes":"n","status":"done"})", "error: log full"}},
        {"",
         {"update_task", R"({"id":1,"title":"Renamed","notes":"n","priority":"low","status":"x"})",
          "error: Unknown status \"x\"."}},
        {refuse_moves,
         {"update_task", R"({"id":1,"title":"Renamed","status":"waiting"})", "error: log full"}},
        {refuse_entries, {"complete_task", R"({"id":1})", "error: disk full"}},
        {refuse_entries, {"start_or_stop_timer", R"({"id":1})", "error: disk full"}},
        {unreadable_task,
         {"add_task_update", R"({"id":1,"body":"Sent"})",
          "error: Invalid column type Blob at index: 1, name: title"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.tool + " " + c.call.arguments);
        db.exec(c.setup);
        // Taken after the setup, so the comparison covers only what the call itself did.
        const std::string before = plan_dump(db);
        EXPECT_EQ(call_tool(db, c.call.tool, c.call.arguments), c.call.outcome);
        EXPECT_EQ(plan_dump(db), before);
        // Both triggers share one name and the title is put back, so one statement undoes
        // whichever setup ran and the next case starts from the same task. IF EXISTS covers the
        // cases without a trigger.
        db.exec("DROP TRIGGER IF EXISTS refuse; UPDATE tasks SET title = 'Running' WHERE id = 1");
    }
}

TEST_F(TaskTools, CompletingAndTimers) {
    const int64_t working = create(R"({"title":"working"})");
    const int64_t idle = create(R"({"title":"idle"})");
    const std::string working_id = "{\"id\":" + std::to_string(working) + "}";
    const std::string idle_id = "{\"id\":" + std::to_string(idle) + "}";

    // Moving the task to in_progress starts its timer at noon without a toggle. The completion 150
    // s later stops it, and 2.5 minutes show as 2.
    call_tool(db, "update_task",
              "{\"id\":" + std::to_string(working) + ",\"status\":\"in_progress\"}");
    clock.set(FRIDAY_NOON + 150);
    const json done = call_tool_json(db, "complete_task", working_id);
    EXPECT_EQ(done["status"], "done");
    EXPECT_EQ(done["timer_running"], false);
    EXPECT_EQ(done["tracked_minutes"], 2);

    // A timer started by hand stops when its task is finished, by either tool, and counts its
    // time; the toggle still runs a done task's timer, and timers of other tasks keep running.
    clock.set(FRIDAY_NOON + 200);
    EXPECT_EQ(call_tool_json(db, "start_or_stop_timer", idle_id)["timer_running"], true);
    EXPECT_EQ(call_tool_json(db, "start_or_stop_timer", working_id)["timer_running"], true);
    clock.set(FRIDAY_NOON + 380);
    // Started at +200 s and finished at +380 s, so 180 s give 3 minutes.
    const json idle_done = call_tool_json(db, "complete_task", idle_id);
    EXPECT_EQ(idle_done["status"], "done");
    EXPECT_EQ(idle_done["timer_running"], false);
    EXPECT_EQ(idle_done["tracked_minutes"], 3);
    EXPECT_EQ(call_tool_json(db, "get_task", working_id)["timer_running"], true);
    // Counted before a done task is completed a second time, which must add neither a log line nor
    // a time entry.
    const int64_t logged = count("SELECT COUNT(*) FROM plan_activity");
    const int64_t entries = count("SELECT COUNT(*) FROM time_entries");
    call_tool(db, "complete_task", idle_id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM plan_activity"), logged);
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), entries);

    const int64_t waiting = create(R"({"title":"waiting"})");
    // Left without its closing brace, so that a call can append more fields or just the brace.
    const std::string waiting_id = "{\"id\":" + std::to_string(waiting);
    call_tool(db, "update_task", waiting_id + ",\"status\":\"waiting\"}");
    EXPECT_EQ(call_tool_json(db, "start_or_stop_timer", waiting_id + "}")["timer_running"], true);
    clock.set(FRIDAY_NOON + 500);
    // Here update_task ends the timer. It ran from +380 s to +500 s, which makes 2 minutes and
    // exactly one more entry.
    const json waiting_done =
        call_tool_json(db, "update_task", waiting_id + ",\"status\":\"done\"}");
    EXPECT_EQ(waiting_done["timer_running"], false);
    EXPECT_EQ(waiting_done["tracked_minutes"], 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), entries + 1);

    // This timer ran on while the two other tasks were finished, from +200 s to +500 s. With the
    // earlier 150 s that makes 450 s, or 7.5 minutes, shown as 7.
    const json stopped = call_tool_json(db, "start_or_stop_timer", working_id);
    EXPECT_EQ(stopped["timer_running"], false);
    EXPECT_EQ(stopped["tracked_minutes"], 7);  // 150 s before, 300 s now
    EXPECT_EQ(call_tool_json(db, "start_or_stop_timer", idle_id)["timer_running"], true);
}

TEST_F(TaskTools, UpdatesNeedABodyBeforeAnId) {
    create(R"({"title":"a","notes":""})");
    // The body is judged before the id, so an empty call asks for the body. A body that is not a
    // string counts as missing, while one made of spaces and U+3000, the wide space, is blank and
    // gets another message. The answer is the full task with its files and updates, and it keeps
    // the empty notes key that the update_task answer leaves out.
    expect_outcomes({
        {"add_task_update", R"({})", "error: Write the update in body."},
        {"add_task_update", R"({"body":5,"id":1})", "error: Write the update in body."},
        {"add_task_update", R"({"body":"x"})", "error: id is needed."},
        {"add_task_update", R"({"body":" \u3000 ","id":1})", "error: Write something first."},
        {"add_task_update", R"({"body":"  Sent the form ","id":1})",
         R"({"bucket":"today","completed":null,"due_date":null,"estimate_minutes":null,)"
         R"("files":[],"from_routine":false,"id":1,"notes":"","priority":"normal","project":"",)"
         R"("remind_at":null,"status":"todo","timer_running":false,"title":"a",)"
         R"("tracked_minutes":0,"updates":[{"at":"2025-03-07T12:00","body":"Sent the form"}]})"},
    });
}

TEST_F(TaskTools, AReminderInTheFirstMinuteOfAForwardChangeIsRefusedAndNotStored) {
    // Takes the place of the fixture's UTC within this test. On 2025-03-30 clocks in Berlin jump
    // from 02:00 to 03:00, so 02:00 is the first minute that does not exist there.
    ZoneScope berlin("Europe/Berlin");
    const int64_t id = create(R"({"title":"Call"})");
    EXPECT_EQ(call_tool(db, "update_task",
                        R"({"id":)" + std::to_string(id) + R"(,"remind_at":"2025-03-30T02:00"})"),
              "error: \"2025-03-30T02:00\" isn't a valid local time.");
    // One row with a null remind_at means the task is still there and kept no reminder.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tasks WHERE remind_at IS NULL"), 1);
}

}  // namespace
