#pragma once
// The planner's records as read from database rows, its three value sets, the row readers and the
// JSON form in which the page receives each record (keys in declaration order).
#include <SQLiteCpp/Statement.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_text.hpp"

namespace quillmark::plan {

// ---- value sets ---------------------------------------------------------------------------------
// Records keep these as plain texts (a row written by another program may hold anything); the
// operations that accept a value from outside check it with the parse_* functions.

enum class TaskStatus { Todo, InProgress, Waiting, Done };
enum class Priority { Low, Normal, High, Urgent };
enum class Bucket { Today, ThisWeek, NextWeek, Backlog };

inline constexpr std::array<std::string_view, 4> TASK_STATUS_VALUES = {"todo", "in_progress",
                                                                       "waiting", "done"};
inline constexpr std::array<std::string_view, 4> TASK_STATUS_LABELS = {"To do", "In progress",
                                                                       "Waiting", "Done"};
inline constexpr std::array<std::string_view, 4> PRIORITY_VALUES = {"low", "normal", "high",
                                                                    "urgent"};
inline constexpr std::array<std::string_view, 4> BUCKET_VALUES = {"today", "this_week", "next_week",
                                                                  "backlog"};

std::string_view to_text(TaskStatus status);
std::string_view to_text(Priority priority);
std::string_view to_text(Bucket bucket);
std::string_view status_label(TaskStatus status);  // "To do", "In progress", "Waiting", "Done"

// Exact, case-sensitive, untrimmed comparison with the set. A refused value throws
// quillmark::Error with `Unknown <field> "<value>".` (field: status, priority, bucket).
TaskStatus parse_status(std::string_view value);
Priority parse_priority(std::string_view value);
Bucket parse_bucket(std::string_view value);

// ---- records ------------------------------------------------------------------------------------

struct TaskFile {
    int64_t id = 0;
    std::string path;  // exactly as attached
    std::string name;  // last component of the path, fixed when attached
    int64_t added_at = 0;
    bool exists = false;  // whether the path's metadata could be read when the row was read
};

struct TaskComment {
    int64_t id = 0;
    std::string body;
    int64_t created_at = 0;
};

struct Task {
    int64_t id = 0;
    std::string title;
    std::string notes;
    std::string status;
    std::string priority;
    std::string bucket;
    std::string project;
    std::optional<int64_t> estimate_minutes;
    int64_t tracked_seconds = 0;
    std::optional<int64_t> timer_started_at;
    std::optional<int64_t> due_at;
    double sort_order = 0;
    int64_t created_at = 0;
    int64_t updated_at = 0;
    std::optional<int64_t> completed_at;
    std::optional<int64_t> remind_at;
    std::optional<int64_t> routine_id;
    std::vector<TaskFile> files;
    std::vector<TaskComment> comments;
};

struct QuickNote {
    int64_t id = 0;
    std::string body;
    int64_t created_at = 0;
    std::optional<int64_t> done_at;
};

struct ActivityEntry {
    int64_t id = 0;
    int64_t at = 0;
    std::optional<int64_t> task_id;
    std::string summary;
};

// ---- column readers -----------------------------------------------------------------------------
// Strict readers for one column of the current row. A storage class other than the expected one
// throws quillmark::Error("Invalid column type <Type> at index: <i>, name: <name>"); text that is
// not valid UTF-8 throws a conversion error naming the column.

int64_t column_int(SQLite::Statement& row, int index);
std::optional<int64_t> column_optional_int(SQLite::Statement& row, int index);
std::string column_text(SQLite::Statement& row, int index);
std::optional<std::string> column_optional_text(SQLite::Statement& row, int index);
double column_real(SQLite::Statement& row, int index);  // an integer is converted
bool column_bool(SQLite::Statement& row, int index);    // an integer, non-zero is true

// ---- row readers --------------------------------------------------------------------------------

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

// ---- JSON form ----------------------------------------------------------------------------------
// nlohmann's conversion hooks, so records and vectors of records convert with `ordered_json j =
// x;`.

void to_json(nlohmann::ordered_json& out, const TaskFile& file);
void to_json(nlohmann::ordered_json& out, const TaskComment& comment);
void to_json(nlohmann::ordered_json& out, const Task& task);
void to_json(nlohmann::ordered_json& out, const QuickNote& note);
void to_json(nlohmann::ordered_json& out, const ActivityEntry& entry);

// A task's JSON form written straight into a text, the same bytes as its tree's.
void write_json(JsonText& out, const Task& task);

template <typename Record>
nlohmann::ordered_json to_json(const Record& record) {
    nlohmann::ordered_json out;
    to_json(out, record);
    return out;
}

}  // namespace quillmark::plan
