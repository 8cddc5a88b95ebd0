// Due reminders: handed out once per remind_at.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/reminders.hpp"
#include "plan/tasks.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using testing::FixedClock;
using testing::PlanFile;
using testing::scalar;

// Checks which tasks due_reminders hands out at a given instant and the mark it leaves in
// reminded_at. The fixture opens two connections to one plan file: db runs the operation, while
// probe reads what was committed and plays the other process. For the races, WriteMeanwhile hooks
// SQLite's statement trace on db and runs a write through probe just as the marking UPDATE begins.
constexpr int64_t NOW = 1'800'000'000;

// Runs `write` (on another connection) just as the first statement of `db` whose text begins with
// `prefix` starts, before it takes any lock: a write that falls between two statements of one
// operation, as another process's may.
class WriteMeanwhile {
  public:
    WriteMeanwhile(SQLite::Database& db, std::string prefix, std::function<void()> write)
        : handle_(db.getHandle()), prefix_(std::move(prefix)), write_(std::move(write)) {
        // SQLite keeps this object's address as the callback's context, which is why copying is
        // deleted: a copy's destructor would remove the hook early. A connection has one trace
        // callback, so a second WriteMeanwhile on the same db would replace the first.
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &WriteMeanwhile::started, this);
    }
    ~WriteMeanwhile() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    WriteMeanwhile(const WriteMeanwhile&) = delete;
    WriteMeanwhile& operator=(const WriteMeanwhile&) = delete;

    bool wrote() const { return wrote_; }

  private:
    static int started(unsigned /*event*/, void* self, void* statement, void* /*text*/) {
        auto& me = *static_cast<WriteMeanwhile*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (me.wrote_ || sql == nullptr || !std::string_view(sql).starts_with(me.prefix_)) return 0;
        // Set before the write runs, so the hook fires once even if a later statement has the same
        // prefix.
        me.wrote_ = true;
        me.write_();
        return 0;
    }

    sqlite3* handle_;
    std::string prefix_;
    std::function<void()> write_;
    bool wrote_ = false;
};

class RemindersTest : public ::testing::Test {
  protected:
    PlanFile file;
    Connection db = file.open();
    Connection probe = file.open();

    void task(const std::string& title, const std::string& status, int64_t remind_at) {
        SQLite::Statement insert(db,
                                 "INSERT INTO tasks (title, status, remind_at, created_at, "
                                 "updated_at) VALUES (?1, ?2, ?3, 1, 1)");
        insert.bind(1, title);
        insert.bind(2, status);
        insert.bind(3, remind_at);
        insert.exec();
    }
    static std::vector<std::string> titles(const std::vector<Task>& tasks) {
        std::vector<std::string> out;
        for (const Task& t : tasks) out.push_back(t.title);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(RemindersTest, DueOncePerReminderInstant) {
    task("At now", "todo", NOW);
    task("A second later", "todo", NOW + 1);
    task("Done", "done", NOW - 60);
    task("In progress", "in_progress", NOW - 60);
    task("Waiting", "waiting", NOW - 3600);
    EXPECT_EQ(titles(due_reminders(db, NOW)),
              (std::vector<std::string>{"At now", "In progress", "Waiting"}));
    // The mark is the instant passed in. Counting over probe shows that it is already committed
    // when due_reminders returns.
    EXPECT_EQ(
        scalar(probe, "SELECT COUNT(*) FROM tasks WHERE reminded_at = " + std::to_string(NOW)), 3);
    EXPECT_TRUE(due_reminders(db, NOW).empty());
    EXPECT_EQ(titles(due_reminders(db, NOW + 10)), (std::vector<std::string>{"A second later"}));
    EXPECT_TRUE(due_reminders(db, NOW + 3600).empty());
}

TEST_F(RemindersTest, ANewReminderInstantMakesTheTaskDueAgain) {
    FixedClock clock(NOW);
    task("Call", "todo", NOW - 10);
    ASSERT_EQ(due_reminders(db, NOW).size(), 1u);
    TaskPatch patch;
    // The first call left the mark NOW, which is later than the new instant NOW - 5, so comparing
    // the two numbers would not show that the reminder is new. The second call passes the same NOW
    // and still expects the task.
    patch.remind_at = Cleared(NOW - 5);
    apply_task_patch(db, 1, patch);
    const std::vector<Task> again = due_reminders(db, NOW);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].remind_at, NOW - 5);
}

// Between the scan and the mark another process raised the reminder itself, moved it later,
// finished the task or deleted it: the task is not handed out, the reminder it has now is not
// marked, and the other due tasks still are.
TEST_F(RemindersTest, AReminderChangedAfterTheScanIsLeftToItsNewState) {
    // The mark 7 cannot be mistaken for one made by due_reminders, which would be NOW. The second
    // case moves the instant to NOW - 60 + 3600 = NOW + 3540, so it is no longer due.
    const struct {
        const char* meanwhile;
        std::optional<int64_t> reminded_after;  // the raced task's mark afterwards
    } cases[] = {
        {"UPDATE tasks SET reminded_at = 7 WHERE title = 'Raced'", 7},
        {"UPDATE tasks SET remind_at = remind_at + 3600, reminded_at = NULL WHERE title = 'Raced'",
         std::nullopt},
        {"UPDATE tasks SET status = 'done' WHERE title = 'Raced'", std::nullopt},
        {"DELETE FROM tasks WHERE title = 'Raced'", std::nullopt},
    };
    for (const auto& c : cases) {
        db.exec("DELETE FROM tasks");
        task("Raced", "todo", NOW - 60);
        task("Steady", "todo", NOW - 60);
        std::vector<std::string> raised;
        {
            WriteMeanwhile other(db, "UPDATE tasks SET reminded_at",
                                 [&] { probe.exec(c.meanwhile); });
            try {
                raised = titles(due_reminders(db, NOW));
            } catch (const std::exception& error) {
                // An exception becomes a title of its own, so the comparison below reports it and
                // the remaining cases still run.
                raised = {std::string("failed: ") + error.what()};
            }
            // If the marking statement began with other words, the race would not be played; this
            // tells that apart from a wrong result.
            ASSERT_TRUE(other.wrote()) << c.meanwhile;
        }
        EXPECT_EQ(raised, std::vector<std::string>{"Steady"}) << c.meanwhile;
        SQLite::Statement raced(probe, "SELECT reminded_at FROM tasks WHERE title = 'Raced'");
        if (!raced.executeStep()) continue;  // deleted
        const SQLite::Column mark = raced.getColumn(0);
        EXPECT_EQ(mark.isNull() ? std::nullopt : std::optional<int64_t>(mark.getInt64()),
                  c.reminded_after)
            << c.meanwhile;
    }
    // The reminder moved an hour later comes then.
    db.exec("DELETE FROM tasks");
    task("Raced", "todo", NOW - 60);
    {
        WriteMeanwhile other(db, "UPDATE tasks SET reminded_at",
                             [&] { probe.exec(cases[1].meanwhile); });
        EXPECT_TRUE(due_reminders(db, NOW).empty());
    }
    // The moved instant, NOW + 3540, has passed by NOW + 3600.
    EXPECT_EQ(titles(due_reminders(db, NOW + 3600)), std::vector<std::string>{"Raced"});
}

TEST_F(RemindersTest, NothingDueWritesNothing) {
    task("Later", "todo", NOW + 100);
    const int64_t version = scalar(probe, "PRAGMA data_version");
    EXPECT_TRUE(due_reminders(db, NOW).empty());
    EXPECT_EQ(scalar(probe, "PRAGMA data_version"), version);
}

}  // namespace
}  // namespace quillmark::plan
