// The task list, read with one scan per detail table, answers exactly what loading each task does.
#include <gtest/gtest.h>

#include <string>

#include "plan/record_json.hpp"
#include "plan/tasks.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using nlohmann::ordered_json;
using testing::PlanFile;

TEST(TaskList, SameTasksAndDetailsAsLoadingEachTask) {
    PlanFile file;
    Connection db = file.open();
    // In a fresh database the ids run 1 to 5 in this order, and the rows below refer to them: task
    // 2 sorts first, and tasks 1 and 5 tie at sort_order 2. Files and comments with several rows
    // go in latest first, so insertion order cannot pass for time order.
    db.exec(R"(
        INSERT INTO tasks (title, status, sort_order, created_at, updated_at, completed_at) VALUES
          ('Second by order', 'todo', 2, 1, 1, NULL),
          ('First by order', 'waiting', 1, 1, 1, NULL),
          ('Done recently', 'done', 3, 1, 1, 500),
          ('Done long ago', 'done', 4, 1, 1, 10),
          ('Same order, higher id', 'todo', 2, 1, 1, NULL);
        INSERT INTO task_files (task_id, path, name, added_at) VALUES
          (1, '/b/late.txt', 'late.txt', 30), (1, '/b/early.txt', 'early.txt', 10),
          (4, '/b/old.txt', 'old.txt', 5), (3, '/b/done.txt', 'done.txt', 7);
        INSERT INTO task_comments (task_id, body, created_at) VALUES
          (2, 'later', 90), (2, 'sooner', 40), (1, 'only', 20), (4, 'old', 1);
    )");
    // The other paths are made up; this one becomes a folder that is there, so `exists` has a true
    // case to answer.
    db.exec("UPDATE task_files SET path = '" + file.folder() + "' WHERE name = 'early.txt'");
    for (const int64_t cutoff : {int64_t{0}, int64_t{100}, INT64_MAX}) {
        SCOPED_TRACE(cutoff);
        const std::vector<Task> listed = load_tasks(db, cutoff);
        std::vector<Task> one_by_one;
        // The ids come from the list itself, so this comparison cannot notice a task the list left
        // out; the size check below can.
        for (const Task& task : listed) one_by_one.push_back(load_task(db, task.id));
        EXPECT_EQ(ordered_json(listed).dump(), ordered_json(one_by_one).dump());
    }
    const std::vector<Task> listed = load_tasks(db, 100);
    // Five tasks less the one completed at 10, before the cutoff of 100; the one completed at 500
    // stays.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[1].title, "Second by order");
    ASSERT_EQ(listed[1].files.size(), 2u);
    EXPECT_EQ(listed[1].files[0].name, "early.txt");
    EXPECT_TRUE(listed[1].files[0].exists);
    EXPECT_EQ(listed[0].comments.size(), 2u);
    EXPECT_EQ(listed[0].comments[0].body, "sooner");
}

}  // namespace
}  // namespace quillmark::plan
