// The operations that concern one task, the due routines, the pending reminders or one period find
// their rows through indexes: none of their statements steps through a whole table of tasks,
// updates, files or tracked time, so their cost does not follow the size of the plan. SQLite counts
// such steps for every statement run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar.hpp"
#include "plan/reminders.hpp"
#include "plan/task_files.hpp"
#include "plan/tasks.hpp"
#include "reports/report.hpp"
#include "routines/materialise.hpp"
#include "store_fixture.hpp"
#include "support/statement_watch.hpp"

namespace quillmark::plan {
namespace {

using testing::kNow;
using testing::StoreTest;

// The text of every statement that stepped through a whole table since the last look.
std::vector<std::string> full_scans(testing::StatementWatch& watch) {
    std::vector<std::string> scanned;
    for (const auto& ran : watch.take()) {
        if (ran.full_scan) scanned.push_back(ran.sql);
    }
    return scanned;
}

// Whether the statement reads one of the tables that grow with the plan.
bool reads_plan_table(const std::string& sql) {
    for (const char* table : {"tasks", "task_files", "task_comments", "time_entries"}) {
        if (testing::names_table(sql, table)) return true;
    }
    return false;
}

class LookupScansTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Open and done tasks with files, updates, due dates, reminders and tracked time.
        for (int i = 1; i <= 12; ++i) {
            const int64_t id =
                insert_task(db(), "Task " + std::to_string(i), std::nullopt, std::nullopt).id;
            attach_file(db(), id, "/nowhere/file-" + std::to_string(i) + ".txt");
            add_comment(db(), id, "Progress");
            TaskPatch patch;
            patch.due_at = Cleared(kNow - 3600 * i);
            patch.remind_at = Cleared(kNow - 60 * i);
            if (i % 3 == 0) patch.status = "done";
            apply_task_patch(db(), id, patch);
        }
        db().exec(
            "INSERT INTO time_entries (task_id, started_at, ended_at) "
            "SELECT id, created_at - 600, created_at - 60 FROM tasks");
        db().exec("UPDATE tasks SET timer_started_at = " + std::to_string(kNow - 30) +
                  " WHERE id = 2");
        for (const char* title : {"Standup", "Review"}) {
            Routine routine;
            routine.title = title;
            routine.days = {0, 1, 2, 3, 4, 5, 6};
            routine.remind_minute = 23 * 60 + 59;
            save_routine(db(), routine);
        }
    }
};

TEST_F(LookupScansTest, OperationsOnSomeItemsReadNoPlanTableWhole) {
    testing::StatementWatch watch(db());
    // The listing covers the plan and may read it whole: the watch sees that.
    load_tasks(db(), 0);
    const std::vector<std::string> listing = full_scans(watch);
    ASSERT_FALSE(listing.empty());
    EXPECT_TRUE(reads_plan_table(listing.front())) << listing.front();

    load_task(db(), 5);
    insert_task(db(), "Created", std::nullopt, std::nullopt);
    // The first run makes the routines' tasks, the second finds them open.
    EXPECT_EQ(run_due_routines(db(), local_date_of(kNow), kNow), 2);
    db().exec("UPDATE routines SET last_run_on = NULL");
    EXPECT_EQ(run_due_routines(db(), local_date_of(kNow), kNow), 2);
    EXPECT_EQ(due_reminders(db(), kNow).size(), 8u);
    const Report report = build_report(db(), kNow - 86400, kNow + 1, kNow);
    EXPECT_EQ(report.done.size(), 4u);
    EXPECT_EQ(report.overdue.size(), 8u);
    EXPECT_EQ(report.spans.size(), 13u);  // twelve entries and the running timer
    for (const std::string& sql : full_scans(watch)) {
        EXPECT_FALSE(reads_plan_table(sql)) << "read whole: " << sql;
    }
}

}  // namespace
}  // namespace quillmark::plan
