/*
 * Fixes the exact JSON of the plan's records and the exact messages given for unknown values and
 * badly stored rows. Most tests write rows with plain SQL, going round the functions that normally
 * create tasks, then read them through load_task or load_tasks and compare the outcome. Records
 * that need no stored row are built in place and passed straight to to_json. Whole strings are
 * compared, so a changed key order, number format or wording counts as a failure.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "plan/record_json.hpp"
#include "plan/records.hpp"
#include "plan/tasks.hpp"
#include "plan/value_sets.hpp"
#include "store_fixture.hpp"

namespace quillmark::plan {
namespace {

using testing::error_of;
using testing::StoreTest;

using RecordsTest = StoreTest;

// Matching takes no account of near misses: another case, a leading space and an empty text are
// all refused. The message quotes the text as it was given, so the space in " done" stays visible.
TEST(ValueSets, ExactTextsOnlyWithTheSharedRefusal) {
    const struct {
        std::function<void()> parse;
        const char* error;
    } cases[] = {
        {[] { parse_status("in_progress"); }, "no error"},
        {[] { parse_status("Done"); }, "Unknown status \"Done\"."},
        {[] { parse_status(" done"); }, "Unknown status \" done\"."},
        {[] { parse_priority("urgent"); }, "no error"},
        {[] { parse_priority("top"); }, "Unknown priority \"top\"."},
        {[] { parse_bucket("next_week"); }, "no error"},
        {[] { parse_bucket("Today"); }, "Unknown bucket \"Today\"."},
        {[] { parse_bucket(""); }, "Unknown bucket \"\"."},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.parse), c.error);
    EXPECT_EQ(parse_status("waiting"), TaskStatus::Waiting);
    EXPECT_EQ(status_label(parse_status("todo")), "To do");
    EXPECT_EQ(status_label(TaskStatus::InProgress), "In progress");
}

// Seventeen of the keys are columns of the row, and files and comments make nineteen. The row also
// sets external_id and reminded_at, which must not appear in the output. Status and priority come
// out as the stored text.
TEST_F(RecordsTest, TaskIsWrittenAsNineteenKeysInOrder) {
    db().exec(
        "INSERT INTO tasks (title, notes, status, priority, bucket, project, estimate_minutes, "
        "tracked_seconds, due_at, sort_order, created_at, updated_at, external_id, remind_at, "
        "reminded_at, routine_id) VALUES ('Plan \"Q3\"', 'n', 'later', 'odd', 'someday', 'Ops', "
        "30, 90, 500, 3, 10, 11, 'legacy:1', 600, 601, 7)");
    db().exec(
        "INSERT INTO task_comments (task_id, body, created_at) VALUES (1, 'Sent the draft', 12)");
    const Task task = load_task(db(), 1);
    EXPECT_EQ(to_json(task).dump(),
              R"({"id":1,"title":"Plan \"Q3\"","notes":"n","status":"later","priority":"odd",)"
              R"("bucket":"someday","project":"Ops","estimate_minutes":30,"tracked_seconds":90,)"
              R"("timer_started_at":null,"due_at":500,"sort_order":3.0,"created_at":10,)"
              R"("updated_at":11,"completed_at":null,"remind_at":600,"routine_id":7,"files":[],)"
              R"("comments":[{"id":1,"body":"Sent the draft","created_at":12}]})");
}

TEST_F(RecordsTest, SortOrderAndOtherRecordsInJson) {
    const struct {
        const char* stored;
        const char* json;
    } cases[] = {{"3", "3.0"}, {"2.5", "2.5"}, {"-1", "-1.0"}, {"0.1", "0.1"}};
    // The sort order is a floating-point value, so whole numbers keep a decimal part: 3 is written
    // as 3.0 and -1 as -1.0. Each round deletes the task first so that id 1 can be used again.
    for (const auto& c : cases) {
        db().exec(std::string("DELETE FROM tasks; INSERT INTO tasks (id, title, sort_order, "
                              "created_at, updated_at) VALUES (1, 't', ") +
                  c.stored + ", 1, 1)");
        EXPECT_EQ(nlohmann::ordered_json(load_task(db(), 1))["sort_order"].dump(), c.json);
    }
    // JSON has no infinity. The check is on the value itself rather than on the dumped text, so it
    // must already be null before writing.
    Task infinite;
    infinite.sort_order = 1.0 / 0.0;
    EXPECT_TRUE(to_json(infinite)["sort_order"].is_null());

    EXPECT_EQ(to_json(QuickNote{4, "Buy stamps", 20, std::nullopt}).dump(),
              R"({"id":4,"body":"Buy stamps","created_at":20,"done_at":null})");
    EXPECT_EQ(to_json(ActivityEntry{5, 21, std::nullopt, "Deleted \u201Cx\u201D"}).dump(),
              "{\"id\":5,\"at\":21,\"task_id\":null,\"summary\":\"Deleted \u201Cx\u201D\"}");
    EXPECT_EQ(to_json(TaskFile{6, "/tmp/a b.txt", "a b.txt", 22, false}).dump(),
              R"({"id":6,"path":"/tmp/a b.txt","name":"a b.txt","added_at":22,"exists":false})");
    // An empty list is written as an empty array, not as null.
    EXPECT_EQ(nlohmann::ordered_json(std::vector<QuickNote>{}).dump(), "[]");
}

// A row written by another program with a wrong storage class or broken text fails the read with
// a message naming the column, and the row itself stays as it was.
TEST_F(RecordsTest, BadStoredRowIsRefusedAndKept) {
    // The index in each message counts from zero in the order of the columns read, so a column put
    // in before these would change the expected numbers. The last two cases are text by storage
    // class but not valid UTF-8: the byte ff never occurs in it, and eda080 encodes a surrogate
    // half, which it forbids.
    const struct {
        const char* set;
        const char* error;
    } cases[] = {
        {"tracked_seconds = 'lots'", "Invalid column type Text at index: 8, name: tracked_seconds"},
        {"estimate_minutes = 1.5", "Invalid column type Real at index: 7, name: estimate_minutes"},
        {"notes = x'00ff'", "Invalid column type Blob at index: 2, name: notes"},
        {"created_at = 'ten'", "Invalid column type Text at index: 12, name: created_at"},
        {"sort_order = 'first'", "Invalid column type Text at index: 11, name: sort_order"},
        {"title = CAST(x'41ff42' AS TEXT)", "Invalid UTF-8 text at index: 1, name: title"},
        {"project = CAST(x'eda080' AS TEXT)", "Invalid UTF-8 text at index: 6, name: project"},
    };
    for (const auto& c : cases) {
        // The NOT NULL and type-affinity rules of the table let these values in, as another
        // program's writes would.
        db().exec(
            "DELETE FROM tasks; INSERT INTO tasks (id, title, created_at, updated_at) "
            "VALUES (1, 't', 1, 1)");
        db().exec(std::string("UPDATE tasks SET ") + c.set + " WHERE id = 1");
        EXPECT_EQ(error_of([&] { load_task(db(), 1); }), c.error) << c.set;
        // One bad row fails the whole listing with the same message as the single load; it is not
        // skipped.
        EXPECT_EQ(error_of([&] { load_tasks(db(), 0); }), c.error) << c.set;
        EXPECT_EQ(number("SELECT count(*) FROM tasks"), 1);
    }
}

TEST_F(RecordsTest, FileExistsIsWorkedOutAtEveryRead) {
    testing::TempFolder folder;
    const std::string file = (folder.path() / "q3.xlsx").string();
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // first read.
    std::ofstream(file) << "x";
    db().exec("INSERT INTO tasks (id, title, created_at, updated_at) VALUES (1, 't', 1, 1)");
    SQLite::Statement insert(
        db(), "INSERT INTO task_files (task_id, path, name, added_at) VALUES (1, ?1, 'n', ?2)");
    int64_t added = 1;
    for (const std::string& path :
         {file, folder.path().string(), (folder.path() / "missing.txt").string()}) {
        // A statement that has run must be reset before new values are bound to it. On the first
        // round this does nothing.
        insert.reset();
        insert.bind(1, path);
        insert.bind(2, static_cast<int64_t>(added++));
        insert.exec();
    }
    std::vector<TaskFile> files = load_task(db(), 1).files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_TRUE(files[0].exists);
    EXPECT_TRUE(files[1].exists);  // a folder counts
    EXPECT_FALSE(files[2].exists);
    // The file goes while its row stays untouched, so the changed answer can only come from
    // looking at the disk again.
    std::filesystem::remove(file);
    EXPECT_FALSE(load_task(db(), 1).files[0].exists);
}

}  // namespace
}  // namespace quillmark::plan
