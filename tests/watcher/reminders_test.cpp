// Due reminders: handed out once per remind_at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plan/reminders.hpp"
#include "plan/tasks.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using testing::FixedClock;
using testing::PlanFile;
using testing::scalar;

constexpr int64_t NOW = 1'800'000'000;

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
    patch.remind_at = Cleared(NOW - 5);
    apply_task_patch(db, 1, patch);
    const std::vector<Task> again = due_reminders(db, NOW);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].remind_at, NOW - 5);
}

TEST_F(RemindersTest, NothingDueWritesNothing) {
    task("Later", "todo", NOW + 100);
    const int64_t version = scalar(probe, "PRAGMA data_version");
    EXPECT_TRUE(due_reminders(db, NOW).empty());
    EXPECT_EQ(scalar(probe, "PRAGMA data_version"), version);
}

}  // namespace
}  // namespace quillmark::plan
