// The planner command bodies: their answers, their lock and the poisoned lock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/commands.hpp"
#include "support/plan_dump.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

using nlohmann::ordered_json;
using testing::FixedClock;
using testing::PlanFile;
using testing::scalar;

// The clock is fixed at this second, which is why 1700000000 can stand literally in the expected
// records.
constexpr int64_t NOW = 1'700'000'000;

// Runs the commands on a real plan file and looks at that file through a second connection.
// Members are built in the order written and destroyed in reverse, so the file exists before
// either connection opens and outlives both.
class CommandsTest : public ::testing::Test {
  protected:
    PlanFile file;
    FixedClock clock{NOW};
    AppState state{file.open()};
    Connection probe = file.open();  // another connection, to see what was committed

    // The answer as the page reads it.
    ordered_json ok(CommandResult result) {
        // ASSERT works only in functions that return void, so a refusal is recorded as a failure
        // here and a null value goes back to the test.
        EXPECT_TRUE(result.ok()) << result.error.value_or("");
        return result.ok() ? ordered_json::parse(answer_text(std::move(result))) : ordered_json();
    }
    // The counterpart of ok: an unexpected success is recorded together with its answer, and the
    // empty text returned then fails the caller's comparison as well.
    std::string error(const CommandResult& result) {
        EXPECT_FALSE(result.ok()) << result.value.dump();
        return result.error.value_or("");
    }
    // Goes through the real command with no bucket or project given, so the task gets the
    // defaults.
    int64_t new_task(const std::string& title) {
        return ok(plan_create_task(title, std::nullopt, std::nullopt, state))["id"].get<int64_t>();
    }
};

// The record is compared as text, and ordered_json keeps keys in the order received, so a moved
// field fails as surely as a wrong value. Title and project are trimmed and the missing bucket
// becomes "today". Bucket names are case-sensitive: "Today" is refused.
TEST_F(CommandsTest, CreateTaskAnswersTheWholeRecordOrTheRefusal) {
    EXPECT_EQ(
        ok(plan_create_task("  Call the bank ", std::nullopt, std::string(" Home "), state)).dump(),
        R"({"id":1,"title":"Call the bank","notes":"","status":"todo","priority":"normal",)"
        R"("bucket":"today","project":"Home","estimate_minutes":null,"tracked_seconds":0,)"
        R"("timer_started_at":null,"due_at":null,"sort_order":1.0,"created_at":1700000000,)"
        R"("updated_at":1700000000,"completed_at":null,"remind_at":null,"routine_id":null,)"
        R"("files":[],"comments":[]})");
    EXPECT_EQ(error(plan_create_task("   ", std::nullopt, std::nullopt, state)),
              "Give the task a name.");
    EXPECT_EQ(error(plan_create_task("Pay", std::string("Today"), std::nullopt, state)),
              "Unknown bucket \"Today\".");
    // The probe sees only committed rows: the first task is there and neither refused one left
    // anything behind.
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM tasks"), 1);
}

// Follows one task from creation to deletion, each command answering with the task as it then
// stands. After the deletion the texts differ: deleting again or toggling the timer says that the
// task is gone, while attaching a file passes on the database's own foreign key error.
TEST_F(CommandsTest, TaskCommandsAnswerTheTaskAsStoredAndDeleteAnswersNull) {
    const int64_t id = new_task("Draft");
    TaskPatch patch;
    patch.title = "Final draft";
    EXPECT_EQ(ok(plan_update_task(id, patch, state))["title"], "Final draft");
    EXPECT_EQ(ok(plan_toggle_timer(id, state))["timer_started_at"], NOW);

    const ordered_json attached = ok(plan_attach_file(id, "/reports/q3.xlsx", state));
    // An assertion, because the lines below index the first file.
    ASSERT_EQ(attached["files"].size(), 1u);
    EXPECT_EQ(attached["files"][0]["name"], "q3.xlsx");
    const int64_t file_id = attached["files"][0]["id"].get<int64_t>();
    EXPECT_EQ(ok(plan_detach_file(id, file_id, state))["files"], ordered_json::array());

    const ordered_json commented = ok(plan_add_comment(id, "  Sent the draft ", state));
    EXPECT_EQ(commented["comments"][0]["body"], "Sent the draft");
    EXPECT_EQ(error(plan_add_comment(id, " \n ", state)), "Write something first.");

    EXPECT_EQ(ok(plan_delete_task(id, state)), nullptr);
    EXPECT_EQ(error(plan_delete_task(id, state)), "That task no longer exists.");
    EXPECT_EQ(error(plan_toggle_timer(id, state)), "That task no longer exists.");
    EXPECT_EQ(error(plan_attach_file(id, "/a/b.txt", state)), "FOREIGN KEY constraint failed");
}

// Fourteen days are 14 * 86400 = 1209600 seconds. A task finished exactly that long ago is still
// listed and one finished a second earlier is not. The limit looks at completion only, so the open
// task stays although its creation time is set to 0.
TEST_F(CommandsTest, ListTasksKeepsDoneTasksForFourteenDays) {
    const int64_t open_old = new_task("Old but open");
    const int64_t edge = new_task("Done at the edge");
    const int64_t gone = new_task("Done a second earlier");
    // The times are written straight into the table, because a command would take them from the
    // clock and could not place a task exactly on either side of the limit.
    SQLite::Statement finish(probe,
                             "UPDATE tasks SET status = 'done', completed_at = ?1 WHERE id = ?2");
    for (const auto& [id, at] : {std::pair{edge, NOW - 1209600}, std::pair{gone, NOW - 1209601}}) {
        finish.bind(1, at);
        finish.bind(2, id);
        finish.exec();
        // SQLite refuses new bindings on a statement that has run until it is reset.
        finish.reset();
    }
    SQLite::Statement age(probe, "UPDATE tasks SET created_at = 0 WHERE id = ?1");
    age.bind(1, open_old);
    age.exec();

    std::vector<int64_t> listed;
    for (const auto& task : ok(plan_list_tasks(state))) listed.push_back(task["id"].get<int64_t>());
    EXPECT_EQ(listed, (std::vector<int64_t>{open_old, edge}));
}

// Adding and finishing both answer the whole list of open notes, newest first, so the caller needs
// no second query. Blank text is refused with the same words as a blank comment.
TEST_F(CommandsTest, AddAndFinishNotesAnswerTheOpenNotes) {
    const ordered_json after_add = ok(plan_add_note("  Buy stamps  ", state));
    ASSERT_EQ(after_add.size(), 1u);
    EXPECT_EQ(after_add[0].dump(),
              R"({"id":1,"body":"Buy stamps","created_at":1700000000,"done_at":null})");
    EXPECT_EQ(error(plan_add_note(" \t\n", state)), "Write something first.");

    // Five seconds separate the first note from the next two. Those two share a second, so
    // creation time alone could not order them.
    clock.set(NOW + 5);
    ok(plan_add_note("Newer", state));
    // Made in the same second: the later note still comes first.
    const ordered_json after_two = ok(plan_add_note("Newest", state));
    std::vector<std::string> bodies;
    for (const auto& note : after_two) bodies.push_back(note["body"].get<std::string>());
    EXPECT_EQ(bodies, (std::vector<std::string>{"Newest", "Newer", "Buy stamps"}));
    EXPECT_EQ(ok(plan_list_notes(state)), after_two);
    EXPECT_EQ(ok(plan_finish_note(999, state)).size(), 3u);  // unknown id: no error, no change
    const ordered_json after_finish = ok(plan_finish_note(1, state));
    ASSERT_EQ(after_finish.size(), 2u);
    EXPECT_EQ(after_finish[0]["body"], "Newest");
    // The finish is stamped from the clock, which stands at NOW + 5 by now, and not from the
    // note's creation time.
    EXPECT_EQ(scalar(probe, "SELECT done_at FROM quick_notes WHERE id = 1"), NOW + 5);
}

// One note more than the list may hold. Creation times rise with i, so "note 0" is the oldest and
// the one left out, and "note 1" takes the last place.
TEST_F(CommandsTest, OpenNotesListStopsAtTwoHundredNewestFirst) {
    SQLite::Statement insert(probe, "INSERT INTO quick_notes (body, created_at) VALUES (?1, ?2)");
    for (int i = 0; i < 201; ++i) {
        insert.bind(1, "note " + std::to_string(i));
        insert.bind(2, NOW + i);
        insert.exec();
        insert.reset();
    }
    const ordered_json listed = ok(plan_list_notes(state));
    ASSERT_EQ(listed.size(), 200u);
    EXPECT_EQ(listed[0]["body"], "note 200");
    EXPECT_EQ(listed[199]["body"], "note 1");
    // Finishing the newest note brings "note 0" into the list, so the limit of 200 counts open
    // notes and not all stored ones.
    const ordered_json after = ok(plan_finish_note(listed[0]["id"].get<int64_t>(), state));
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after[199]["body"], "note 0");
}

// The title is the trimmed first line, cut at 140 characters. The task's notes stay empty when the
// title already holds the whole text, and otherwise take the body in full, so nothing the user
// wrote is lost: 200 letters give a title of 140 and notes of 200.
TEST_F(CommandsTest, NoteToTaskMakesATodayTaskFromTheFirstLine) {
    const std::string long_line(200, 'a');
    const std::string exact_line(140, 'b');
    std::string accented;
    // 150 characters make 300 bytes. The expected title is the first 280 bytes, which are 140
    // characters; a limit counted in bytes would stop after 70.
    for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";  // é, two bytes each
    struct Case {
        std::string body;
        std::string title;
        std::string notes;
    };
    // The second case also shows that the carriage return before the line feed does not end up in
    // the title. The fourth has 143 characters but exactly 140 once trimmed, so nothing is cut and
    // no notes are needed.
    const std::vector<Case> cases = {
        {"Buy stamps", "Buy stamps", ""},
        {"Call the plumber\r\nask about Tuesday", "Call the plumber",
         "Call the plumber\r\nask about Tuesday"},
        {long_line, std::string(140, 'a'), long_line},
        {exact_line + "   ", exact_line, ""},
        {"  padded  ", "padded", ""},
        {accented, accented.substr(0, 280), accented},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SQLite::Statement insert(probe,
                                 "INSERT INTO quick_notes (body, created_at) VALUES (?1, ?2)");
        insert.bind(1, c.body);
        insert.bind(2, NOW);
        insert.exec();
        // The row id belongs to the connection that made the insert, so it must be asked of the
        // probe.
        const int64_t note = probe.getLastInsertRowid();
        const ordered_json task = ok(plan_note_to_task(note, state));
        EXPECT_EQ(task["title"], c.title);
        EXPECT_EQ(task["notes"], c.notes);
        EXPECT_EQ(task["bucket"], "today");
        EXPECT_EQ(task["project"], "");
        // Each round converts the note it inserted, so no open note may remain at this point in
        // any round.
        EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM quick_notes WHERE done_at IS NULL"), 0);
    }
}

// Both refusals must leave the tasks table empty and the note open. A half-done conversion would
// show as a task without a finished note or the reverse.
TEST_F(CommandsTest, NoteToTaskRefusalsWriteNothing) {
    ok(plan_add_note("x", state));
    // This body has text, but its first line is empty, which makes the title empty. It is written
    // directly because plan_add_note trims what it is given.
    SQLite::Statement blank_first_line(probe, "UPDATE quick_notes SET body = ?1 WHERE id = 1");
    blank_first_line.bind(1, "\nsecond line");
    blank_first_line.exec();

    EXPECT_EQ(error(plan_note_to_task(1, state)), "Give the task a name.");
    EXPECT_EQ(error(plan_note_to_task(42, state)), "Query returned no rows");
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM tasks"), 0);
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM quick_notes WHERE done_at IS NULL"), 1);
}

// A body that is refused after it wrote something takes all of it back: the refusal of a later
// field, a database error half-way (a trigger stands in for a full disk or a constraint), or a row
// that cannot be read when the answer is read back. The file holds what it held before.
TEST_F(CommandsTest, RefusedBodiesWriteNothing) {
    // Task 1 in progress with a running timer and a file; note 1 of two lines.
    probe.exec(
        "INSERT INTO tasks (id, title, status, timer_started_at, created_at, updated_at) VALUES "
        "(1, 'Report', 'in_progress', " +
        std::to_string(NOW - 90) +
        ", 5, 5);"
        "INSERT INTO task_files (id, task_id, path, name, added_at) VALUES "
        "(1, 1, '/a.txt', 'a.txt', 5);"
        "INSERT INTO quick_notes (id, body, created_at) VALUES (1, 'Buy stamps' || char(10) || "
        "'and envelopes', 5)");
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open, so earlier writes of the same body vanish only if the body rolls back. The triggers
    // share one name so that a single DROP can clear up after any case.
    const auto refuse = [](const char* when, const char* table) {
        return std::string("CREATE TRIGGER refuse ") + when + " ON " + table +
               " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    };
    // SQLite stores a blob in a text column unchanged, so the update itself succeeds. The failure
    // comes when a command reads the title back for its answer, after its own writes.
    const std::string unreadable_task = "UPDATE tasks SET title = X'41' WHERE id = 1";
    // The bad row is a second note, not the one the command works on. It is met when the list of
    // open notes is read for the answer.
    const std::string unreadable_note =
        "INSERT INTO quick_notes (id, body, created_at) VALUES (2, X'41', 6)";
    // Title and notes are acceptable and only the priority is refused, so a body that kept the
    // earlier fields would leave a renamed task behind.
    TaskPatch later_field_refused;
    later_field_refused.title = "Renamed";
    later_field_refused.notes = "n";
    later_field_refused.priority = "top";

    // Each case names the SQL that prepares the failure, the command to call and the text
    // expected. Where a trigger is used it sits on a table the body writes along with its main
    // work, such as time_entries when the running timer is stopped.
    const struct {
        const char* name;
        std::string setup;
        std::function<CommandResult(AppState&)> call;
        std::string error;
    } cases[] = {
        {"plan_create_task", refuse("BEFORE INSERT", "plan_activity"),
         [](AppState& s) { return plan_create_task("New", std::nullopt, std::nullopt, s); },
         "refused"},
        {"plan_update_task", "",
         [&](AppState& s) { return plan_update_task(1, later_field_refused, s); },
         "Unknown priority \"top\"."},
        {"plan_toggle_timer", refuse("BEFORE INSERT", "time_entries"),
         [](AppState& s) { return plan_toggle_timer(1, s); }, "refused"},
        {"plan_attach_file", refuse("BEFORE INSERT", "plan_activity"),
         [](AppState& s) { return plan_attach_file(1, "/b.txt", s); }, "refused"},
        {"plan_detach_file", unreadable_task, [](AppState& s) { return plan_detach_file(1, 1, s); },
         "Invalid column type Blob at index: 1, name: title"},
        {"plan_add_comment", unreadable_task,
         [](AppState& s) { return plan_add_comment(1, "Sent", s); },
         "Invalid column type Blob at index: 1, name: title"},
        {"plan_delete_task", refuse("BEFORE INSERT", "plan_activity"),
         [](AppState& s) { return plan_delete_task(1, s); }, "refused"},
        {"plan_add_note", unreadable_note, [](AppState& s) { return plan_add_note("More", s); },
         "Invalid column type Blob at index: 1, name: body"},
        {"plan_finish_note", unreadable_note, [](AppState& s) { return plan_finish_note(1, s); },
         "Invalid column type Blob at index: 1, name: body"},
        {"plan_note_to_task", refuse("BEFORE UPDATE", "quick_notes"),
         [](AppState& s) { return plan_note_to_task(1, s); }, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.setup);
        probe.exec(c.setup);
        // Taken after the setup, so the blob or the extra note is part of the state to be kept and
        // does not count as a change.
        const std::string before = testing::plan_dump(probe);
        EXPECT_EQ(error(c.call(state)), c.error);
        EXPECT_EQ(testing::plan_dump(probe), before);
        // Returns the plan to its starting point, so that one case's trigger or unreadable row
        // does not disturb the next.
        probe.exec(
            "DROP TRIGGER IF EXISTS refuse; UPDATE tasks SET title = 'Report'; DELETE FROM "
            "quick_notes WHERE id = 2");
    }
    // Ten failures in a row, and none may have poisoned the lock: a refusal or a database error is
    // an ordinary answer.
    EXPECT_FALSE(state.poisoned());
}

// The limit is held between 1 and 500, with 50 when none is given: -5 becomes 1, 7 stays and 501
// becomes 500. The 600 rows exceed the upper bound, so it is the clamp and not a lack of rows that
// sets the size.
TEST_F(CommandsTest, ActivityLimitIsClampedAndNewestComesFirst) {
    // One transaction around the inserts spares a separate commit for each of the 600 rows.
    probe.exec("BEGIN");
    SQLite::Statement insert(probe,
                             "INSERT INTO plan_activity (at, task_id, summary) "
                             "VALUES (?1, NULL, ?2)");
    for (int i = 1; i <= 600; ++i) {
        // All rows carry the same time, so only the id can put entry 600 first.
        insert.bind(1, NOW);
        insert.bind(2, "entry " + std::to_string(i));
        insert.exec();
        insert.reset();
    }
    probe.exec("COMMIT");
    const std::vector<std::pair<std::optional<int64_t>, size_t>> cases = {
        {std::nullopt, 50}, {0, 1}, {-5, 1}, {7, 7}, {501, 500}, {100000, 500}};
    for (const auto& [limit, expected] : cases) {
        SCOPED_TRACE(limit ? std::to_string(*limit) : "none");
        const ordered_json entries = ok(plan_activity(limit, state));
        ASSERT_EQ(entries.size(), expected);
        EXPECT_EQ(entries[0].dump(),
                  R"({"id":600,"at":1700000000,"task_id":null,"summary":"entry 600"})");
    }
}

// Every body that works on the plan, with arguments that would change it.
std::vector<std::pair<std::string, std::function<CommandResult(AppState&)>>> plan_bodies() {
    // The save lambda below takes its own copy of this routine, since the local is gone by the
    // time the returned list is used.
    Routine routine;
    routine.title = "Stretch";
    routine.days = {0, 1, 2, 3, 4, 5, 6};
    return {
        {"plan_list_tasks", [](AppState& s) { return plan_list_tasks(s); }},
        {"plan_create_task",
         [](AppState& s) { return plan_create_task("New", std::nullopt, std::nullopt, s); }},
        {"plan_update_task",
         [](AppState& s) {
             TaskPatch patch;
             patch.title = "Changed";
             return plan_update_task(1, patch, s);
         }},
        {"plan_delete_task", [](AppState& s) { return plan_delete_task(1, s); }},
        {"plan_toggle_timer", [](AppState& s) { return plan_toggle_timer(1, s); }},
        {"plan_attach_file", [](AppState& s) { return plan_attach_file(1, "/x/y.txt", s); }},
        {"plan_detach_file", [](AppState& s) { return plan_detach_file(1, 1, s); }},
        {"plan_add_comment", [](AppState& s) { return plan_add_comment(1, "Note", s); }},
        {"plan_list_notes", [](AppState& s) { return plan_list_notes(s); }},
        {"plan_add_note", [](AppState& s) { return plan_add_note("Another", s); }},
        {"plan_finish_note", [](AppState& s) { return plan_finish_note(1, s); }},
        {"plan_note_to_task", [](AppState& s) { return plan_note_to_task(1, s); }},
        {"plan_activity", [](AppState& s) { return plan_activity(std::nullopt, s); }},
        {"plan_report", [](AppState& s) { return plan_report(0, NOW + 10, s); }},
        {"plan_list_routines", [](AppState& s) { return plan_list_routines(s); }},
        {"plan_save_routine", [routine](AppState& s) { return plan_save_routine(routine, s); }},
        {"plan_delete_routine", [](AppState& s) { return plan_delete_routine(1, s); }},
    };
}

// Once a body has failed with something other than a store error, the state counts as unreliable,
// and every later command, reading or writing, must answer the same text without touching the
// plan.
TEST_F(CommandsTest, PoisonedLockAnswersItsTextAndChangesNothing) {
    new_task("Keep me");
    ok(plan_add_note("Keep me too", state));
    // The probe's data version moves whenever another connection commits anything.
    const auto snapshot = [this] { return scalar(probe, "PRAGMA data_version"); };
    const int64_t before = snapshot();

    // A failure that is not a store error, half-way through a transaction.
    EXPECT_THROW(state.run_locked([](SQLite::Database& db) -> ordered_json {
        // The transaction is left open on purpose when the exception flies. If a later command
        // committed on this connection, the half-written note would be stored along with it.
        db.exec("BEGIN");
        db.exec("INSERT INTO quick_notes (body, created_at) VALUES ('half', 1)");
        // Not a store error, so run_locked passes it on to the caller and marks the lock as
        // poisoned instead of turning it into an error answer.
        throw std::logic_error("broken invariant");
    }),
                 std::logic_error);
    EXPECT_TRUE(state.poisoned());

    for (const auto& [name, body] : plan_bodies()) {
        SCOPED_TRACE(name);
        clock.set(NOW + 100);
        EXPECT_EQ(error(body(state)), "poisoned lock: another task failed inside");
    }
    // An unchanged version shows that nothing was committed by the failed body or by any command
    // after it. Comparing row counts would miss an update.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM quick_notes WHERE body = 'half'"), 0);
}

// Errors the store reports on its own, such as a missing note or a report whose start equals its
// end, come back as results. The lock stays usable, and the listing afterwards proves it.
TEST_F(CommandsTest, StoreErrorsDoNotPoisonTheLock) {
    EXPECT_EQ(error(plan_note_to_task(7, state)), "Query returned no rows");
    EXPECT_EQ(error(plan_report(5, 5, state)), "The report period is empty.");
    EXPECT_FALSE(state.poisoned());
    EXPECT_TRUE(plan_list_tasks(state).ok());
}

// A second thread holds the lock while each body is called. The entered promise tells that the
// holder is inside, and release lets it go.
TEST_F(CommandsTest, EveryBodyWaitsForTheLock) {
    for (const auto& [name, body] : plan_bodies()) {
        SCOPED_TRACE(name);
        std::promise<void> entered;
        std::promise<void> release;
        std::thread holder([&] {
            state.run_locked([&](SQLite::Database&) -> ordered_json {
                entered.set_value();
                release.get_future().wait();
                return nullptr;
            });
        });
        // Without this wait the body could take the lock before the holder does, finish, and make
        // the check below fail.
        entered.get_future().wait();
        auto call = std::async(std::launch::async, [&, body = body] { return body(state); });
        // Still unfinished after 50 ms means that the body is waiting. This must not be an
        // assertion: leaving the round early would destroy the joinable holder thread, which ends
        // the program.
        EXPECT_EQ(call.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        // The release has to come before the join, since the holder returns only after it and
        // joining first would block forever.
        release.set_value();
        holder.join();
        // The answer is not compared, as some bodies may well refuse; the call only has to be over
        // before the next round takes the lock.
        call.get();
    }
}

}  // namespace
}  // namespace quillmark::plan
