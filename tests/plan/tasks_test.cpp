/*
 * Covers storing, listing, loading and patching tasks on a real database file. Tests seed rows
 * through insert_task or with plain SQL, make a call, then compare the returned Task, the stored
 * row or the activity log. The clock stands still unless a test moves it, so written instants are
 * compared exactly. Refused calls are checked for leaving no trace, including after triggers that
 * make SQLite fail part-way through a patch.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "plan/activity.hpp"
#include "plan/tasks.hpp"
#include "store_fixture.hpp"
#include "support/plan_dump.hpp"

namespace quillmark::plan {
namespace {

using testing::error_of;
using testing::kNow;
using testing::StoreTest;

class TasksTest : public StoreTest {
  protected:
    // Goes through insert_task, so a task made here already has one sentence in the log, which
    // later counts must allow for.
    int64_t add(const std::string& title, const std::string& status = "todo") {
        const Task task = insert_task(db(), title, std::nullopt, std::nullopt);
        if (status != "todo") {
            db().exec("UPDATE tasks SET status = '" + status +
                      "' WHERE id = " + std::to_string(task.id));
        }
        return task.id;
    }
    // Joins the columns into one comparable string. Concatenating NULL in SQLite makes the whole
    // result NULL, hence ifnull on the columns that may be empty, shown as a dash. sort_order is a
    // real number, so 1 reads as 1.0.
    std::string row(int64_t id) {
        return text(
            "SELECT title || '|' || notes || '|' || status || '|' || priority || '|' || bucket || "
            "'|' || project || '|' || ifnull(estimate_minutes, '-') || '|' || ifnull(due_at, '-') "
            "|| '|' || ifnull(remind_at, '-') || '|' || ifnull(reminded_at, '-') || '|' || "
            "sort_order || '|' || updated_at || '|' || ifnull(completed_at, '-') FROM tasks "
            "WHERE id = " +
            std::to_string(id));
    }
};

// Trimming covers Unicode spaces too, here a no-break and an ideographic one around the project.
// With no bucket given the task lands in today, and the first task in an empty table gets sort
// order 1.
TEST_F(TasksTest, InsertTrimsChecksAndLogs) {
    const Task task = insert_task(db(), "  Call the bank \n", std::string("this_week"),
                                  std::string("\u00A0Money\u3000"));
    EXPECT_EQ(task.title, "Call the bank");
    EXPECT_EQ(task.bucket, "this_week");
    EXPECT_EQ(task.project, "Money");
    EXPECT_EQ(task.status, "todo");
    EXPECT_EQ(task.priority, "normal");
    EXPECT_EQ(task.sort_order, 1.0);
    EXPECT_EQ(task.created_at, kNow);
    EXPECT_EQ(task.updated_at, kNow);
    EXPECT_EQ(sentences(), std::vector<std::string>{"Added \u201CCall the bank\u201D"});
    EXPECT_EQ(number("SELECT task_id FROM plan_activity"), task.id);
    EXPECT_EQ(insert_task(db(), "x", std::nullopt, std::nullopt).bucket, "today");
}

// The title is trimmed before its check, but the bucket must match exactly, so a capital, a
// leading space or an empty string is refused.
TEST_F(TasksTest, InsertRefusalsWriteNothing) {
    const struct {
        const char* title;
        std::optional<std::string> bucket;
        const char* error;
    } cases[] = {
        {"   ", std::nullopt, "Give the task a name."},
        {"\t\u2003\n", std::string("today"), "Give the task a name."},
        {"Ok", std::string("Today"), "Unknown bucket \"Today\"."},
        {"Ok", std::string(" today"), "Unknown bucket \" today\"."},
        {"Ok", std::string(""), "Unknown bucket \"\"."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { insert_task(db(), c.title, c.bucket, std::nullopt); }), c.error);
    }
    EXPECT_EQ(number("SELECT count(*) FROM tasks"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), 0);
}

// The new order is the highest stored one plus 1, so 7.5 gives 8.5 even though that task is done.
TEST_F(TasksTest, NewTaskGoesAfterTheHighestSortOrderDoneIncluded) {
    db().exec(
        "INSERT INTO tasks (title, sort_order, status, created_at, updated_at) VALUES "
        "('a', 1, 'todo', 1, 1), ('b', 2, 'todo', 1, 1), ('c', 7.5, 'done', 1, 1)");
    EXPECT_EQ(insert_task(db(), "d", std::nullopt, std::nullopt).sort_order, 8.5);
}

// A done task is listed from the cut-off onwards: 1000 is in, 999 is out, and one without a
// completion time is out as well. Status is compared exactly, so Done with a capital counts as
// open. Equal sort orders come out by ascending id here, as with open (1) before tie (7).
TEST_F(TasksTest, ListHoldsOpenTasksAndRecentlyDoneInSortOrder) {
    db().exec(
        "INSERT INTO tasks (id, title, status, completed_at, sort_order, created_at, updated_at) "
        "VALUES (1, 'open', 'todo', NULL, 5, 1, 1), "
        "(2, 'done at cut-off', 'done', 1000, 0, 1, 1), "
        "(3, 'done before cut-off', 'done', 999, 0, 1, 1), "
        "(4, 'done without time', 'done', NULL, 0, 1, 1), "
        "(5, 'odd status', 'Done', NULL, 0, 1, 1), "
        "(6, 'first', 'waiting', NULL, -1, 1, 1), "
        "(7, 'tie', 'todo', NULL, 5, 1, 1)");
    const auto titles = [&](int64_t cutoff) {
        std::vector<std::string> out;
        for (const Task& task : load_tasks(db(), cutoff)) out.push_back(task.title);
        return out;
    };
    EXPECT_EQ(titles(1000),
              (std::vector<std::string>{"first", "done at cut-off", "odd status", "open", "tie"}));
    EXPECT_EQ(titles(INT64_MAX), (std::vector<std::string>{"first", "odd status", "open", "tie"}));
}

TEST_F(TasksTest, LoadingAMissingTask) {
    const int64_t id = add("gone");
    db().exec("DELETE FROM tasks");
    for (const int64_t missing : {id, int64_t{0}, int64_t{-3}}) {
        EXPECT_EQ(error_of([&] { load_task(db(), missing); }), "That task no longer exists.");
    }
}

// The detail queries are prepared even for an empty list, so a missing table shows up when there
// is nothing to load.
TEST_F(TasksTest, DetailsStatementsFailEvenForAnEmptyList) {
    db().exec("DROP TABLE task_files");
    std::vector<Task> none;
    EXPECT_EQ(error_of([&] { load_task_details(db(), none); }), "no such table: task_files");
}

TEST_F(TasksTest, PatchAppliesFieldsAndStampsUpdatedAt) {
    const int64_t id = add("Old name");
    set_now_override(kNow + 60);
    TaskPatch patch;
    patch.title = "  New name ";
    patch.notes = "  keep spaces ";
    patch.priority = "urgent";
    patch.bucket = "backlog";
    patch.project = " Home ";
    // Cleared holding a value sets the column, Cleared() writes NULL, and a member left unset
    // keeps the column. Negative estimates are stored as given.
    patch.estimate_minutes = Cleared(-5);
    patch.due_at = Cleared(2000);
    patch.remind_at = Cleared(3000);
    patch.sort_order = -0.25;
    patch.status = "waiting";
    const Task task = apply_task_patch(db(), id, patch);
    EXPECT_EQ(task.updated_at, kNow + 60);
    EXPECT_EQ(row(id), "New name|  keep spaces |waiting|urgent|backlog|Home|-5|2000|3000|-|-0.25|" +
                           std::to_string(kNow + 60) + "|-");
    // The sentence quotes the name from before the patch, though the same patch renames the task.
    EXPECT_EQ(sentences().front(), "Moved \u201COld name\u201D to Waiting");
}

TEST_F(TasksTest, PatchClearsAndKeeps) {
    const int64_t id = add("t");
    db().exec(
        "UPDATE tasks SET estimate_minutes = 30, due_at = 5, remind_at = 6, "
        "reminded_at = 7 WHERE id = " +
        std::to_string(id));
    TaskPatch clear;
    clear.due_at = Cleared();
    apply_task_patch(db(), id, clear);
    // Only due_at turned into a dash. reminded_at keeps its 7 because this patch doesn't set
    // remind_at.
    EXPECT_EQ(row(id), "t||todo|normal|today||30|-|6|7|1.0|" + std::to_string(kNow) + "|-");

    // Setting the same reminder again lets it be raised again.
    TaskPatch same_reminder;
    same_reminder.remind_at = Cleared(6);
    apply_task_patch(db(), id, same_reminder);
    EXPECT_TRUE(is_null("SELECT reminded_at FROM tasks"));
    EXPECT_EQ(number("SELECT remind_at FROM tasks"), 6);
}

TEST_F(TasksTest, EmptyPatchChangesOnlyUpdatedAt) {
    const int64_t id = add("t");
    const std::string before = row(id);
    set_now_override(kNow + 1);
    apply_task_patch(db(), id, TaskPatch{});
    // Cuts the old row text at the last kNow, which is updated_at, and puts the new time and the
    // empty completion in its place.
    EXPECT_EQ(row(id), before.substr(0, before.rfind(std::to_string(kNow))) +
                           std::to_string(kNow + 1) + "|-");
    EXPECT_EQ(sentences().size(), 1u);
}

// The first refused field is the answer and the patch writes nothing: neither the fields before it,
// nor a timer stop, nor a sentence, nor updated_at. A database error half-way is a refusal too,
// also one after which SQLite has ended the transaction itself.
TEST_F(TasksTest, ARefusedPatchWritesNothing) {
    // Fires when the running timer is stopped and its time entry is stored. ABORT undoes that
    // statement only and leaves the transaction open for the patch to roll back.
    const char* refuse_entries =
        "CREATE TRIGGER refuse BEFORE INSERT ON time_entries BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END";
    // ROLLBACK ends the transaction inside SQLite, so a further rollback by the patch would find
    // none active; that second error must not replace this message.
    const char* end_at_sentence =
        "CREATE TRIGGER refuse BEFORE INSERT ON plan_activity BEGIN SELECT RAISE(ROLLBACK, "
        "'log closed'); END";
    // Fires only for updates that set updated_at, the column a patch stamps even when nothing else
    // changes.
    const char* refuse_stamp =
        "CREATE TRIGGER refuse BEFORE UPDATE OF updated_at ON tasks BEGIN SELECT RAISE(ABORT, "
        "'stamp refused'); END";
    const struct {
        const char* setup;  // after the task is stored
        std::function<void(TaskPatch&)> fill;
        const char* error;
    } cases[] = {
        {"",
         [](TaskPatch& p) {
             p.title = "";
             p.status = "done";
         },
         "Give the task a name."},
        {"",
         [](TaskPatch& p) {
             p.notes = "n";
             p.priority = "top";
             p.bucket = "backlog";
         },
         "Unknown priority \"top\"."},
        {"",
         [](TaskPatch& p) {
             p.priority = "high";
             p.bucket = "later";
             p.project = "P";
         },
         "Unknown bucket \"later\"."},
        {"",
         [](TaskPatch& p) {
             p.title = "u";
             p.due_at = Cleared(9);
             p.sort_order = 4;
             p.status = "finished";
         },
         "Unknown status \"finished\"."},
        {refuse_entries,
         [](TaskPatch& p) {
             p.notes = "n";
             p.status = "done";
         },
         "disk full"},
        {end_at_sentence,
         [](TaskPatch& p) {
             p.title = "u";
             p.status = "waiting";
         },
         "log closed"},
        {refuse_stamp,
         [](TaskPatch& p) {
             p.title = "u";
             p.estimate_minutes = Cleared(5);
             // Setting remind_at would also reset the seeded reminded_at of 6, so that must be
             // undone too.
             p.remind_at = Cleared(7);
             p.status = "todo";
         },
         "stamp refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // In progress with a running timer, so a status change would stop it and log.
        db().exec(
            "DROP TRIGGER IF EXISTS refuse; DELETE FROM tasks; DELETE FROM time_entries; "
            "DELETE FROM plan_activity; INSERT INTO tasks (id, title, status, timer_started_at, "
            "reminded_at, sort_order, created_at, updated_at) VALUES (1, 't', 'in_progress', 40, "
            "6, 1, 100, 100)");
        db().exec(c.setup);
        // Taken after the trigger is in place, so any later difference comes from the patch.
        const std::string before = testing::plan_dump(db());
        TaskPatch patch;
        c.fill(patch);
        EXPECT_EQ(error_of([&] { apply_task_patch(db(), 1, patch); }), c.error);
        EXPECT_EQ(testing::plan_dump(db()), before);
        // SQLite reports 0 while a transaction is open, a state that an equal dump alone wouldn't
        // reveal.
        EXPECT_NE(sqlite3_get_autocommit(db().getHandle()), 0) << "a transaction was left open";
    }
}

// The status is invalid as well, so the answer shows that the task is looked up before the fields
// are checked.
TEST_F(TasksTest, PatchForAMissingTaskIsRefusedFirst) {
    TaskPatch patch;
    patch.status = "nonsense";
    EXPECT_EQ(error_of([&] { apply_task_patch(db(), 42, patch); }), "That task no longer exists.");
}

// The rows start with a completion time of 50, even open ones. A move to done overwrites it with
// now, a move elsewhere clears it, and an unchanged status leaves 50.
TEST_F(TasksTest, StatusChangesSetCompletedAtAndLog) {
    const struct {
        const char* from;
        const char* to;
        bool completed;
        const char* sentence;  // nullptr: no sentence
    } cases[] = {
        {"todo", "done", true, "Moved \u201Ct\u201D to Done"},
        {"waiting", "todo", false, "Moved \u201Ct\u201D to To do"},
        {"done", "waiting", false, "Moved \u201Ct\u201D to Waiting"},
        {"todo", "in_progress", false, "Moved \u201Ct\u201D to In progress"},
        {"done", "done", true, nullptr},  // unchanged: the old completion time stays
    };
    for (const auto& c : cases) {
        db().exec(std::string("DELETE FROM tasks; DELETE FROM plan_activity; INSERT INTO tasks "
                              "(id, title, status, completed_at, created_at, updated_at) VALUES "
                              "(1, 't', '") +
                  c.from + "', 50, 1, 1)");
        TaskPatch patch;
        patch.status = c.to;
        const Task task = apply_task_patch(db(), 1, patch);
        EXPECT_EQ(task.status, c.to);
        // One side must be a std::string, or the comparison would be between pointers.
        const bool unchanged = std::string(c.from) == c.to;
        EXPECT_EQ(task.completed_at,
                  c.completed ? std::optional<int64_t>(unchanged ? 50 : kNow) : std::nullopt)
            << c.from << " -> " << c.to;
        EXPECT_EQ(task.updated_at, kNow);
        if (c.sentence) {
            EXPECT_EQ(sentences(), std::vector<std::string>{c.sentence});
            EXPECT_EQ(number("SELECT task_id FROM plan_activity"), 1);
        } else {
            EXPECT_TRUE(sentences().empty());
        }
    }
}

}  // namespace
}  // namespace quillmark::plan
