/*
 * Checks the plan file's schema, its upgrade from an older layout and the settings of its
 * connections, by asking SQLite for what is there and comparing that with lists written out here.
 * The small query helpers turn the first column of a result into a vector, so a whole table list,
 * column list or index list is compared at once, order included. Tests on the shared fixture use
 * ids 1 and 2 as literals and so need tables that start empty. The migration and missing-folder
 * tests make their own temporary folder, because they need a file or path in a state the fixture
 * does not give.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plan/database.hpp"
#include "store_fixture.hpp"

namespace quillmark::plan {
namespace {

using ::testing::ElementsAre;
using testing::error_of;
using testing::StoreTest;

// Keeps the rows in the order the query gives them. Callers compare the result by position, so the
// SQL they pass must carry its own ORDER BY. No rows gives an empty vector.
std::vector<std::string> names(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement query(db, sql);
    std::vector<std::string> out;
    while (query.executeStep()) out.push_back(query.getColumn(0).getString());
    return out;
}

// Ordering by cid gives the table's own column order rather than the alphabet. The tests below
// rely on this to see that an added column stands last.
std::vector<std::string> task_columns(SQLite::Database& db) {
    return names(db, "SELECT name FROM pragma_table_info('tasks') ORDER BY cid");
}

// Leaves out the indexes SQLite makes by itself for UNIQUE constraints, such as the one on
// external_id. The rest come sorted by name, so kIndexes has to stay in that order too.
std::vector<std::string> named_indexes(SQLite::Database& db) {
    return names(db,
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                 "'sqlite_autoindex%' ORDER BY name");
}

// The two indexes every file has had, and those of the lookups that must not read the whole plan.
const std::vector<std::string> kIndexes = {
    "idx_task_comments_task",  "idx_task_files_task",   "idx_tasks_completed",
    "idx_tasks_created",       "idx_tasks_open_due",    "idx_tasks_reminder_pending",
    "idx_tasks_routine",       "idx_tasks_sort_order",  "idx_tasks_status",
    "idx_tasks_timer_running", "idx_time_entries_ended"};

using DatabaseTest = StoreTest;

// The filter on sqlite_ names drops SQLite's internal tables, such as the sequence table it keeps
// for AUTOINCREMENT. Both ElementsAre checks fix the count as well as the order, so a new table or
// column fails here until it is listed.
TEST_F(DatabaseTest, NewFileHasTheEightTablesAndTheirIndexes) {
    EXPECT_THAT(names(db(),
                      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                      "'sqlite_%' ORDER BY name"),
                ElementsAre("plan_activity", "plan_meta", "quick_notes", "routines",
                            "task_comments", "task_files", "tasks", "time_entries"));
    EXPECT_EQ(named_indexes(db()), kIndexes);
    // The last three, remind_at, reminded_at and routine_id, are the columns that an older file
    // may lack.
    EXPECT_THAT(task_columns(db()),
                ElementsAre("id", "title", "notes", "status", "priority", "bucket", "project",
                            "estimate_minutes", "tracked_seconds", "timer_started_at", "due_at",
                            "sort_order", "created_at", "updated_at", "completed_at", "external_id",
                            "remind_at", "reminded_at", "routine_id"));
}

TEST_F(DatabaseTest, RunningTheSchemaAgainChangesNothing) {
    // The stored SQL covers tables and indexes together. Adding a column rewrites the CREATE TABLE
    // text kept in sqlite_master, so a column added a second time or under another name would show
    // up in this comparison.
    const std::string before = text("SELECT group_concat(sql, ';') FROM sqlite_master");
    ensure_schema(db());
    EXPECT_EQ(text("SELECT group_concat(sql, ';') FROM sqlite_master"), before);
}

// An older file: `tasks` made before the later columns existed, with some of them already added.
// It gains the missing columns and every index.
TEST(DatabaseMigration, OlderFileGainsExactlyTheMissingColumnsAndTheIndexes) {
    struct Case {
        std::vector<std::string> present;
    };
    // The cases have none, one and two of the later columns. The last one has a gap at the front:
    // it lacks remind_at but has the two that normally follow it.
    for (const Case& c :
         std::vector<Case>{{{}}, {{"remind_at"}}, {{"reminded_at", "routine_id"}}}) {
        testing::TempFolder folder;
        const std::string path = (folder.path() / "old.sqlite").string();
        {
            // The inner scope closes this plain connection before open_database opens the same
            // file.
            SQLite::Database old(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            old.exec(
                "CREATE TABLE tasks (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
                "notes TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'todo', priority "
                "TEXT NOT NULL DEFAULT 'normal', bucket TEXT NOT NULL DEFAULT 'today', project "
                "TEXT NOT NULL DEFAULT '', estimate_minutes INTEGER, tracked_seconds INTEGER NOT "
                "NULL DEFAULT 0, timer_started_at INTEGER, due_at INTEGER, sort_order REAL NOT "
                "NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, "
                "completed_at INTEGER, external_id TEXT UNIQUE)");
            for (const std::string& column : c.present) {
                old.exec("ALTER TABLE tasks ADD COLUMN " + column + " INTEGER");
            }
            old.exec("INSERT INTO tasks (title, created_at, updated_at) VALUES ('old', 1, 1)");
            // The 5 marks columns that held data before the upgrade, so the end of the test can
            // tell a column that was left alone from one that was made anew.
            for (const std::string& column : c.present) {
                old.exec("UPDATE tasks SET " + column + " = 5");
            }
        }
        Connection db = open_database(path);
        ensure_schema(db);
        std::vector<std::string> expected = {"id",
                                             "title",
                                             "notes",
                                             "status",
                                             "priority",
                                             "bucket",
                                             "project",
                                             "estimate_minutes",
                                             "tracked_seconds",
                                             "timer_started_at",
                                             "due_at",
                                             "sort_order",
                                             "created_at",
                                             "updated_at",
                                             "completed_at",
                                             "external_id"};
        // ALTER TABLE puts a new column at the end, so the columns already present come first and
        // the missing ones follow in the fixed order of the loop. With reminded_at and routine_id
        // present, the table ends in reminded_at, routine_id, remind_at, which differs from a new
        // file.
        expected.insert(expected.end(), c.present.begin(), c.present.end());
        for (const char* column : {"remind_at", "reminded_at", "routine_id"}) {
            if (std::find(c.present.begin(), c.present.end(), column) == c.present.end()) {
                expected.push_back(column);
            }
        }
        EXPECT_EQ(task_columns(db), expected);
        EXPECT_EQ(named_indexes(db), kIndexes);
        // A column that was present must still hold its 5, and one that was added must be null in
        // the old row.
        for (const char* column : {"remind_at", "reminded_at", "routine_id"}) {
            const bool kept =
                std::find(c.present.begin(), c.present.end(), column) != c.present.end();
            SQLite::Statement value(db, std::string("SELECT ") + column + " FROM tasks");
            require_row(value);
            if (kept) {
                EXPECT_EQ(value.getColumn(0).getInt64(), 5) << column;
            } else {
                EXPECT_TRUE(value.getColumn(0).isNull()) << column;
            }
        }
    }
}

// Foreign keys and the synchronous level belong to a connection, while WAL mode is stored in the
// file. Checking a second connection shows that the first two are set at each opening and not just
// when the file is made.
TEST_F(DatabaseTest, EveryConnectionHasForeignKeysWalAndNormal) {
    Connection second = open_database(file());
    for (SQLite::Database* connection : std::initializer_list<SQLite::Database*>{&db(), &second}) {
        // Reads the setting back as text, so numeric settings compare with "1" just as the journal
        // mode compares with "wal".
        const auto pragma = [&](const char* sql) {
            SQLite::Statement query(*connection, sql);
            require_row(query);
            return query.getColumn(0).getString();
        };
        EXPECT_EQ(pragma("PRAGMA foreign_keys"), "1");
        EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
        EXPECT_EQ(pragma("PRAGMA synchronous"), "1");  // NORMAL
    }
}

// SQLite can create a missing file but not a missing folder, so opening fails and its own message
// must come through unchanged.
TEST(DatabaseOpen, MissingFolderGivesSqlitesMessage) {
    testing::TempFolder folder;
    const std::string path = (folder.path() / "absent" / "quillmark.sqlite").string();
    EXPECT_EQ(error_of([&] { open_database(path); }), "unable to open database file");
}

TEST_F(DatabaseTest, ConstraintsOfTheTables) {
    db().exec(
        "INSERT INTO tasks (title, bucket, project, sort_order, created_at, updated_at) VALUES "
        "('a', 'today', '', 1, 10, 10)");
    db().exec("INSERT INTO tasks (title, created_at, updated_at) VALUES ('b', 10, 10)");
    // Defaults of a row inserted the way task creation inserts.
    EXPECT_EQ(text("SELECT notes || '|' || status || '|' || priority || '|' || tracked_seconds "
                   "FROM tasks WHERE id = 1"),
              "|todo|normal|0");
    EXPECT_EQ(number("SELECT count(*) FROM tasks WHERE id = 1 AND estimate_minutes IS NULL AND "
                     "timer_started_at IS NULL AND due_at IS NULL AND completed_at IS NULL AND "
                     "external_id IS NULL AND remind_at IS NULL AND reminded_at IS NULL AND "
                     "routine_id IS NULL"),
              1);

    // The cases run in order on the same rows, and later ones depend on earlier ones: the second
    // '/a' for task 1 fails only because the first went in. The same path on task 2 is accepted,
    // since the pair of task and path must be unique, not the path. Task 99 does not exist.
    const struct {
        const char* sql;
        const char* error;
    } cases[] = {
        {"INSERT INTO task_files (task_id, path, name, added_at) VALUES (99, 'p', 'p', 1)",
         "FOREIGN KEY constraint failed"},
        {"INSERT INTO task_comments (task_id, body, created_at) VALUES (99, 'b', 1)",
         "FOREIGN KEY constraint failed"},
        {"INSERT INTO task_files (task_id, path, name, added_at) VALUES (1, '/a', 'a', 1)",
         "no error"},
        {"INSERT INTO task_files (task_id, path, name, added_at) VALUES (1, '/a', 'a', 2)",
         "UNIQUE constraint failed: task_files.task_id, task_files.path"},
        {"INSERT INTO task_files (task_id, path, name, added_at) VALUES (2, '/a', 'a', 1)",
         "no error"},
        {"UPDATE tasks SET external_id = 'x:1' WHERE id = 1", "no error"},
        {"UPDATE tasks SET external_id = 'x:1' WHERE id = 2",
         "UNIQUE constraint failed: tasks.external_id"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { db().exec(c.sql); }), c.error) << c.sql;
}

// Files and comments go with their task, which needs foreign keys switched on for the connection.
// Tracked time and the activity log outlive it. Only the rows are counted, not what their task_id
// then holds.
TEST_F(DatabaseTest, DeletingATaskCascadesToFilesAndCommentsOnly) {
    db().exec("INSERT INTO tasks (title, created_at, updated_at) VALUES ('a', 10, 10)");
    db().exec("INSERT INTO task_files (task_id, path, name, added_at) VALUES (1, '/a', 'a', 1)");
    db().exec("INSERT INTO task_comments (task_id, body, created_at) VALUES (1, 'b', 1)");
    db().exec("INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (1, 1, 2)");
    db().exec("INSERT INTO plan_activity (at, task_id, summary) VALUES (1, 1, 's')");
    db().exec("DELETE FROM tasks WHERE id = 1");
    EXPECT_EQ(number("SELECT count(*) FROM task_files"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM task_comments"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM time_entries"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), 1);
}

TEST_F(DatabaseTest, EnsureColumnTakesOnlyPlainNames) {
    // A column name cannot be a bound parameter, so text that is not a plain name has to be
    // refused. The successful call that follows also shows that the tasks table is still there.
    EXPECT_EQ(error_of([&] { ensure_column(db(), "x INTEGER; DROP TABLE tasks"); }),
              "Invalid column name: x INTEGER; DROP TABLE tasks");
    ensure_column(db(), "extra_flag");
    EXPECT_EQ(task_columns(db()).back(), "extra_flag");
}

}  // namespace
}  // namespace quillmark::plan
