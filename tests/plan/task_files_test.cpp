/*
 * Exercises file attachments, comments and task deletion against a real, migrated database file,
 * checking both the returned Task and the rows left behind. The tasks are seeded with plain SQL,
 * so the activity log starts empty and any sentence in it comes from the calls under test. Their
 * updated_at of 5 lies far from the fixed clock, which makes an unwanted stamp visible. File name
 * extraction is tested on its own, without a database.
 */
#include <gtest/gtest.h>

#include "plan/activity.hpp"
#include "plan/task_files.hpp"
#include "plan/tasks.hpp"
#include "store_fixture.hpp"

namespace quillmark::plan {
namespace {

using testing::error_of;
using testing::kNow;
using testing::StoreTest;

class TaskFilesTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        db().exec(
            "INSERT INTO tasks (id, title, created_at, updated_at) VALUES (1, 'Report', 5, 5), "
            "(2, 'Other', 5, 5)");
    }
};

// Both kinds of slash separate components. Trailing separators and a lone dot are skipped, so
// /home/ana/./ gives ana, and a drive prefix is cut even without a slash, so C:file.txt gives
// file.txt. A bare drive, root or network share has no name, and neither has a path ending in two
// dots.
TEST(FileNames, LastComponentOfThePath) {
    const struct {
        const char* path;
        std::optional<std::string> name;
    } cases[] = {
        {"C:\\Reports\\q3.xlsx", "q3.xlsx"},
        {"C:\\Reports\\", "Reports"},
        {"/home/ana/notes.md", "notes.md"},
        {"/home/ana/projects/", "projects"},
        {"/home/ana/./", "ana"},
        {"relative/dir\\mixed.txt", "mixed.txt"},
        {"plain.txt", "plain.txt"},
        {"C:file.txt", "file.txt"},
        {"\\\\server\\share\\deck.pptx", "deck.pptx"},
        {"C:\\", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"C:\\Reports\\..", std::nullopt},
        {"\\\\server\\share\\", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(file_name_from_path(c.path), c.name) << c.path;
}

// Paths are compared as exact text within one task: a repeat adds no row, while another slash or
// letter case does. Of four calls for task 1, three rows remain.
TEST_F(TaskFilesTest, AttachingAddsOneRowPerPathAndLogsEveryTime) {
    Task task = attach_file(db(), 1, "C:\\Reports\\q3.xlsx");
    ASSERT_EQ(task.files.size(), 1u);
    EXPECT_EQ(task.files[0].name, "q3.xlsx");
    EXPECT_EQ(task.files[0].added_at, kNow);
    EXPECT_EQ(task.updated_at, 5);

    set_now_override(kNow + 10);
    attach_file(db(), 1, "C:\\Reports\\q3.xlsx");
    attach_file(db(), 1, "C:/Reports/q3.xlsx");
    task = attach_file(db(), 1, "C:\\reports\\Q3.xlsx");
    ASSERT_EQ(task.files.size(), 3u);
    EXPECT_EQ(task.files[0].path, "C:\\Reports\\q3.xlsx");
    EXPECT_EQ(task.files[0].added_at, kNow);  // the first row keeps its time
    EXPECT_EQ(attach_file(db(), 2, "C:\\Reports\\q3.xlsx").files.size(), 1u);
    // The repeat that added no row is still logged, so five calls give five sentences. The last
    // four share one instant, so their order can't come from the time alone.
    EXPECT_EQ(sentences(),
              (std::vector<std::string>{"Attached q3.xlsx", "Attached Q3.xlsx", "Attached q3.xlsx",
                                        "Attached q3.xlsx", "Attached q3.xlsx"}));
}

// A path without a name is refused with a message of its own. The unknown task comes with a usable
// path and is stopped by the foreign key, so the connection must enforce that constraint.
TEST_F(TaskFilesTest, AttachRefusalsWriteNothing) {
    const struct {
        int64_t task;
        const char* path;
        const char* error;
    } cases[] = {
        {1, "C:\\", "That isn't a file."},
        {1, "", "That isn't a file."},
        {1, "C:\\Reports\\..", "That isn't a file."},
        {99, "/tmp/a.txt", "FOREIGN KEY constraint failed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { attach_file(db(), c.task, c.path); }), c.error) << c.path;
    }
    EXPECT_EQ(number("SELECT count(*) FROM task_files"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), 0);
}

// An id that belongs to another task, or to no file, isn't an error: the task comes back
// unchanged. A missing task is one.
TEST_F(TaskFilesTest, DetachingRemovesOnlyAFileOfThatTask) {
    attach_file(db(), 1, "/a.txt");
    attach_file(db(), 2, "/b.txt");
    const int64_t other_file = number("SELECT id FROM task_files WHERE task_id = 2");
    EXPECT_EQ(detach_file(db(), 1, other_file).files.size(), 1u);
    EXPECT_EQ(detach_file(db(), 1, 999).files.size(), 1u);
    const int64_t own_file = number("SELECT id FROM task_files WHERE task_id = 1");
    const Task task = detach_file(db(), 1, own_file);
    EXPECT_TRUE(task.files.empty());
    EXPECT_EQ(task.updated_at, 5);
    EXPECT_EQ(number("SELECT count(*) FROM task_files"), 1);
    EXPECT_EQ(sentences().size(), 2u);  // only the two attachments
    EXPECT_EQ(error_of([&] { detach_file(db(), 42, own_file); }), "That task no longer exists.");
}

// A no-break space counts as white space, so a body of blanks and line breaks trims to nothing and
// is refused.
TEST_F(TaskFilesTest, CommentsAreTrimmedAndChecked) {
    const Task task = add_comment(db(), 1, "  Sent the draft \n");
    ASSERT_EQ(task.comments.size(), 1u);
    EXPECT_EQ(task.comments[0].body, "Sent the draft");
    EXPECT_EQ(task.comments[0].created_at, kNow);
    EXPECT_EQ(task.updated_at, 5);
    EXPECT_EQ(error_of([&] { add_comment(db(), 1, "  \n\u00A0"); }), "Write something first.");
    EXPECT_EQ(error_of([&] { add_comment(db(), 99, "hello"); }), "FOREIGN KEY constraint failed");
    EXPECT_EQ(number("SELECT count(*) FROM task_comments"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), 0);
}

TEST_F(TaskFilesTest, DeletingATaskKeepsItsTimeAndHistory) {
    attach_file(db(), 1, "/a.txt");
    add_comment(db(), 1, "note");
    db().exec("INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (1, 1, 2)");
    delete_task(db(), 1);
    EXPECT_EQ(number("SELECT count(*) FROM tasks WHERE id = 1"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM task_files"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM task_comments"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM time_entries"), 1);
    const std::vector<ActivityEntry> entries = list_activity(db(), 10);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].summary, "Deleted \u201CReport\u201D");
    // The deletion's own entry carries no task id; the title in its sentence is what identifies
    // the task.
    EXPECT_EQ(entries[0].task_id, std::nullopt);
    EXPECT_EQ(entries[1].task_id, 1);  // the earlier entry keeps its task id
    EXPECT_EQ(error_of([&] { delete_task(db(), 1); }), "That task no longer exists.");
}

// A deletion that fails part-way keeps the task whole, with its files and updates.
TEST_F(TaskFilesTest, FailedDeletionLosesNothing) {
    attach_file(db(), 1, "/a.txt");
    add_comment(db(), 1, "note");
    // RAISE(ABORT) undoes only the statement it interrupts, so whatever the deletion did before
    // that must be rolled back by the deletion itself. The triggers hit the task row, the comments
    // and the log entry in turn.
    const struct {
        const char* trigger;
    } cases[] = {
        {"CREATE TRIGGER refuse BEFORE DELETE ON tasks BEGIN SELECT RAISE(ABORT, 'kept'); END"},
        {"CREATE TRIGGER refuse BEFORE DELETE ON task_comments BEGIN SELECT RAISE(ABORT, "
         "'kept'); END"},
        {"CREATE TRIGGER refuse BEFORE INSERT ON plan_activity BEGIN SELECT RAISE(ABORT, "
         "'kept'); END"},
    };
    for (const auto& c : cases) {
        db().exec(c.trigger);
        EXPECT_EQ(error_of([&] { delete_task(db(), 1); }), "kept") << c.trigger;
        // The next trigger reuses this name, and the final deletion must meet none.
        db().exec("DROP TRIGGER refuse");
        const Task task = load_task(db(), 1);
        EXPECT_EQ(task.files.size(), 1u);
        EXPECT_EQ(task.comments.size(), 1u);
    }
    delete_task(db(), 1);  // the connection is usable again afterwards
    EXPECT_EQ(number("SELECT count(*) FROM tasks"), 1);
}

}  // namespace
}  // namespace quillmark::plan
