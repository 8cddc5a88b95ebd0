#pragma once
// The records of the current row of a query, and whether an attached file's path still exists.
#include <SQLiteCpp/Statement.h>

#include <string>

#include "plan/records.hpp"

namespace quillmark::plan {

// Where each field of a task stands in a query that selects every column of `tasks`: found by
// column name, once per statement rather than once per row.
struct TaskColumns {
    explicit TaskColumns(SQLite::Statement& query);
    int id, title, notes, status, priority, bucket, project, estimate_minutes, tracked_seconds,
        timer_started_at, due_at, sort_order, created_at, updated_at, completed_at, remind_at,
        routine_id;
};

// The task of the current row, its fields taken where `columns` found them; files and comments
// stay empty.
Task read_task_row(SQLite::Statement& row, const TaskColumns& columns);
// By position from (id, path, name, added_at); works out `exists` from the file system.
TaskFile read_task_file_row(SQLite::Statement& row);
// By position from (id, body, created_at).
TaskComment read_task_comment_row(SQLite::Statement& row);
// By position from (id, body, created_at, done_at).
QuickNote read_quick_note_row(SQLite::Statement& row);
// By position from (id, at, task_id, summary).
ActivityEntry read_activity_row(SQLite::Statement& row);

// Whether the file system can report the path's metadata (links followed; a folder counts).
bool path_exists(const std::string& path);

}  // namespace quillmark::plan
