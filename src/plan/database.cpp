#include "plan/database.hpp"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "common/error.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {

namespace {

// The sixteen original columns of `tasks`; remind_at, reminded_at and routine_id are always added
// afterwards by ensure_column, so they stand last in new and older files alike.
constexpr const char* kCoreTables = R"sql(
CREATE TABLE IF NOT EXISTS tasks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'todo',
    priority TEXT NOT NULL DEFAULT 'normal',
    bucket TEXT NOT NULL DEFAULT 'today',
    project TEXT NOT NULL DEFAULT '',
    estimate_minutes INTEGER,
    tracked_seconds INTEGER NOT NULL DEFAULT 0,
    timer_started_at INTEGER,
    due_at INTEGER,
    sort_order REAL NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    completed_at INTEGER,
    external_id TEXT UNIQUE
);
CREATE INDEX IF NOT EXISTS idx_tasks_status ON tasks(status);
CREATE TABLE IF NOT EXISTS task_files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id INTEGER NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    name TEXT NOT NULL,
    added_at INTEGER NOT NULL,
    UNIQUE(task_id, path)
);
CREATE TABLE IF NOT EXISTS task_comments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id INTEGER NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS quick_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    done_at INTEGER,
    external_id TEXT UNIQUE
);
CREATE TABLE IF NOT EXISTS plan_activity (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at INTEGER NOT NULL,
    task_id INTEGER,
    summary TEXT NOT NULL
);
)sql";

constexpr const char* kTimeTables = R"sql(
CREATE TABLE IF NOT EXISTS time_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id INTEGER NOT NULL,
    started_at INTEGER NOT NULL,
    ended_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_time_entries_ended ON time_entries(ended_at);
CREATE TABLE IF NOT EXISTS plan_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

constexpr const char* kRoutineTables = R"sql(
CREATE TABLE IF NOT EXISTS routines (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    project TEXT NOT NULL DEFAULT '',
    priority TEXT NOT NULL DEFAULT 'normal',
    estimate_minutes INTEGER,
    days TEXT NOT NULL DEFAULT '1,2,3,4,5',
    remind_minute INTEGER,
    active INTEGER NOT NULL DEFAULT 1,
    last_run_on TEXT,
    created_at INTEGER NOT NULL,
    external_id TEXT UNIQUE
);
)sql";

// The lookups whose cost must follow the rows they concern rather than the size of the plan: a
// task's updates and files, a routine's open task, the next sort order, pending reminders, running
// timers, and the report's periods. A task's updates and files are read from their index alone,
// which carries every column read; partial indexes hold only the rows their lookups can match.
constexpr const char* kLookupIndexes = R"sql(
CREATE INDEX IF NOT EXISTS idx_task_comments_task ON task_comments(task_id, created_at, id, body);
CREATE INDEX IF NOT EXISTS idx_task_files_task ON task_files(task_id, added_at, id, path, name);
CREATE INDEX IF NOT EXISTS idx_tasks_sort_order ON tasks(sort_order);
CREATE INDEX IF NOT EXISTS idx_tasks_routine ON tasks(routine_id) WHERE routine_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_tasks_reminder_pending ON tasks(remind_at)
    WHERE reminded_at IS NULL AND status != 'done';
CREATE INDEX IF NOT EXISTS idx_tasks_timer_running ON tasks(timer_started_at)
    WHERE timer_started_at IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_tasks_completed ON tasks(completed_at);
CREATE INDEX IF NOT EXISTS idx_tasks_created ON tasks(created_at);
CREATE INDEX IF NOT EXISTS idx_tasks_open_due ON tasks(due_at) WHERE status != 'done';
)sql";

bool is_plain_identifier(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// Switching a file to the write-ahead journal needs it to itself for a moment, and SQLite answers
// "database is locked" at once instead of waiting under the busy time-out. A connection that
// starts together with others therefore retries for as long as that time-out.
void use_write_ahead_journal(SQLite::Database& db) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(DB_BUSY_TIMEOUT_MS);
    while (true) {
        try {
            db.exec("PRAGMA journal_mode = WAL");
            return;
        } catch (const SQLite::Exception& error) {
            const int code = error.getErrorCode() & 0xff;
            if (code != SQLITE_BUSY || Clock::now() >= give_up) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

Connection open_database(const std::string& path, std::shared_ptr<LockWait> lock_wait) {
    // The SQLiteCpp constructor closes the handle itself when opening fails; a later failing step
    // destroys `db`, which closes it.
    Connection db(SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                             SQLite::OPEN_URI | SQLite::OPEN_NOMUTEX),
                  std::move(lock_wait));
    db.exec("PRAGMA foreign_keys = ON");
    use_write_ahead_journal(db);
    db.exec("PRAGMA synchronous = NORMAL");
    return db;
}

void ensure_schema(Connection& db) {
    // One write transaction: processes that start together wait for each other, and none sees a
    // column missing that another is adding.
    with_write_lock(db, [&] {
        db.exec(kCoreTables);
        ensure_column(db, "remind_at");
        ensure_column(db, "reminded_at");
        ensure_column(db, "routine_id");
        db.exec(kTimeTables);
        db.exec(kRoutineTables);
        db.exec(kLookupIndexes);
    });
}

void ensure_column(Connection& db, std::string_view column) {
    if (!is_plain_identifier(column)) {
        throw Error("Invalid column name: " + std::string(column));
    }
    {
        // Finalized before the ALTER, which a pending statement on the schema would block.
        SQLite::Statement query(
            db, "SELECT EXISTS (SELECT 1 FROM pragma_table_info('tasks') WHERE name = ?1)");
        query.bind(1, std::string(column));
        require_row(query);
        if (query.getColumn(0).getInt64() != 0) return;
    }
    db.exec("ALTER TABLE tasks ADD COLUMN " + std::string(column) + " INTEGER");
}

void require_row(SQLite::Statement& query) {
    if (!query.executeStep()) throw Error("Query returned no rows");
}

}  // namespace quillmark::plan
