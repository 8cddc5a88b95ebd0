/*
 * Turns the row a SQLite statement stands on into plain records. Tasks are read through column
 * positions looked up by name beforehand; the other records are read by fixed position and so
 * depend on the order of the SELECT list. Stepping the statement onto a row is left to the caller.
 * Attached files also look outside the database, at the path on disk.
 */
#include "plan/row_readers.hpp"

#include <sys/stat.h>

#include "plan/columns.hpp"

namespace quillmark::plan {

// A name missing from the query makes getColumnIndex throw, so a narrower SELECT fails here,
// before a task is read with it.
TaskColumns::TaskColumns(SQLite::Statement& query)
    : id(query.getColumnIndex("id")),
      title(query.getColumnIndex("title")),
      notes(query.getColumnIndex("notes")),
      status(query.getColumnIndex("status")),
      priority(query.getColumnIndex("priority")),
      bucket(query.getColumnIndex("bucket")),
      project(query.getColumnIndex("project")),
      estimate_minutes(query.getColumnIndex("estimate_minutes")),
      tracked_seconds(query.getColumnIndex("tracked_seconds")),
      timer_started_at(query.getColumnIndex("timer_started_at")),
      due_at(query.getColumnIndex("due_at")),
      sort_order(query.getColumnIndex("sort_order")),
      created_at(query.getColumnIndex("created_at")),
      updated_at(query.getColumnIndex("updated_at")),
      completed_at(query.getColumnIndex("completed_at")),
      remind_at(query.getColumnIndex("remind_at")),
      routine_id(query.getColumnIndex("routine_id")) {}

// The columns must come from this same query, as they are bare positions. A new task column needs
// its place in TaskColumns and a line here; reminded_at, for one, is stored but not carried in the
// record.
Task read_task_row(SQLite::Statement& row, const TaskColumns& columns) {
    Task task;
    task.id = column_int(row, columns.id);
    task.title = column_text(row, columns.title);
    task.notes = column_text(row, columns.notes);
    task.status = column_text(row, columns.status);
    task.priority = column_text(row, columns.priority);
    task.bucket = column_text(row, columns.bucket);
    task.project = column_text(row, columns.project);
    task.estimate_minutes = column_optional_int(row, columns.estimate_minutes);
    task.tracked_seconds = column_int(row, columns.tracked_seconds);
    task.timer_started_at = column_optional_int(row, columns.timer_started_at);
    task.due_at = column_optional_int(row, columns.due_at);
    task.sort_order = column_real(row, columns.sort_order);
    task.created_at = column_int(row, columns.created_at);
    task.updated_at = column_int(row, columns.updated_at);
    task.completed_at = column_optional_int(row, columns.completed_at);
    task.remind_at = column_optional_int(row, columns.remind_at);
    task.routine_id = column_optional_int(row, columns.routine_id);
    return task;
}

TaskFile read_task_file_row(SQLite::Statement& row) {
    TaskFile file;
    file.id = column_int(row, 0);
    file.path = column_text(row, 1);
    file.name = column_text(row, 2);
    file.added_at = column_int(row, 3);
    // One stat call for each row read, so the answer is as old as the record and may change
    // afterwards.
    file.exists = path_exists(file.path);
    return file;
}

TaskComment read_task_comment_row(SQLite::Statement& row) {
    // Extra columns may follow the expected ones: the list query adds task_id at position 3
    // without disturbing these.
    return TaskComment{column_int(row, 0), column_text(row, 1), column_int(row, 2)};
}

QuickNote read_quick_note_row(SQLite::Statement& row) {
    return QuickNote{column_int(row, 0), column_text(row, 1), column_int(row, 2),
                     column_optional_int(row, 3)};
}

ActivityEntry read_activity_row(SQLite::Statement& row) {
    return ActivityEntry{column_int(row, 0), column_int(row, 1), column_optional_int(row, 2),
                         column_text(row, 3)};
}

bool path_exists(const std::string& path) {
    // A path with an embedded NUL would name a different, shorter path to the system.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat info {};
    // Any failure counts as absent, also a folder on the way that may not be searched.
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace quillmark::plan
