#include "plan/records.hpp"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>

#include "common/error.hpp"
#include "common/json_optional.hpp"
#include "common/text.hpp"

namespace quillmark::plan {

namespace {

template <typename Enum>
Enum parse_value(std::string_view value, const std::array<std::string_view, 4>& texts,
                 const char* field) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == value) return static_cast<Enum>(i);
    }
    throw Error("Unknown " + std::string(field) + " \"" + std::string(value) + "\".");
}

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

[[noreturn]] void column_type_error(SQLite::Statement& row, int index, int type) {
    throw Error(std::string("Invalid column type ") + storage_class_name(type) +
                " at index: " + std::to_string(index) + ", name: " + row.getColumnName(index));
}

int column_type(SQLite::Statement& row, int index) {
    return row.getColumn(index).getType();
}

}  // namespace

std::string_view to_text(TaskStatus status) {
    return TASK_STATUS_VALUES[static_cast<std::size_t>(status)];
}
std::string_view to_text(Priority priority) {
    return PRIORITY_VALUES[static_cast<std::size_t>(priority)];
}
std::string_view to_text(Bucket bucket) {
    return BUCKET_VALUES[static_cast<std::size_t>(bucket)];
}
std::string_view status_label(TaskStatus status) {
    return TASK_STATUS_LABELS[static_cast<std::size_t>(status)];
}

TaskStatus parse_status(std::string_view value) {
    return parse_value<TaskStatus>(value, TASK_STATUS_VALUES, "status");
}
Priority parse_priority(std::string_view value) {
    return parse_value<Priority>(value, PRIORITY_VALUES, "priority");
}
Bucket parse_bucket(std::string_view value) {
    return parse_value<Bucket>(value, BUCKET_VALUES, "bucket");
}

int64_t column_int(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type != SQLITE_INTEGER) column_type_error(row, index, type);
    return row.getColumn(index).getInt64();
}

std::optional<int64_t> column_optional_int(SQLite::Statement& row, int index) {
    if (column_type(row, index) == SQLITE_NULL) return std::nullopt;
    return column_int(row, index);
}

std::string column_text(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type != SQLITE_TEXT) column_type_error(row, index, type);
    const SQLite::Column column = row.getColumn(index);
    std::string text(static_cast<const char*>(column.getBlob()),
                     static_cast<std::size_t>(column.getBytes()));
    if (!is_valid_utf8(text)) {
        throw Error(std::string("Invalid UTF-8 text at index: ") + std::to_string(index) +
                    ", name: " + row.getColumnName(index));
    }
    return text;
}

std::optional<std::string> column_optional_text(SQLite::Statement& row, int index) {
    if (column_type(row, index) == SQLITE_NULL) return std::nullopt;
    return column_text(row, index);
}

double column_real(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type == SQLITE_INTEGER) return static_cast<double>(row.getColumn(index).getInt64());
    if (type != SQLITE_FLOAT) column_type_error(row, index, type);
    return row.getColumn(index).getDouble();
}

bool column_bool(SQLite::Statement& row, int index) {
    return column_int(row, index) != 0;
}

Task read_task_row(SQLite::Statement& row) {
    const auto at = [&](const char* name) { return row.getColumnIndex(name); };
    Task task;
    task.id = column_int(row, at("id"));
    task.title = column_text(row, at("title"));
    task.notes = column_text(row, at("notes"));
    task.status = column_text(row, at("status"));
    task.priority = column_text(row, at("priority"));
    task.bucket = column_text(row, at("bucket"));
    task.project = column_text(row, at("project"));
    task.estimate_minutes = column_optional_int(row, at("estimate_minutes"));
    task.tracked_seconds = column_int(row, at("tracked_seconds"));
    task.timer_started_at = column_optional_int(row, at("timer_started_at"));
    task.due_at = column_optional_int(row, at("due_at"));
    task.sort_order = column_real(row, at("sort_order"));
    task.created_at = column_int(row, at("created_at"));
    task.updated_at = column_int(row, at("updated_at"));
    task.completed_at = column_optional_int(row, at("completed_at"));
    task.remind_at = column_optional_int(row, at("remind_at"));
    task.routine_id = column_optional_int(row, at("routine_id"));
    return task;
}

TaskFile read_task_file_row(SQLite::Statement& row) {
    TaskFile file;
    file.id = column_int(row, 0);
    file.path = column_text(row, 1);
    file.name = column_text(row, 2);
    file.added_at = column_int(row, 3);
    file.exists = path_exists(file.path);
    return file;
}

TaskComment read_task_comment_row(SQLite::Statement& row) {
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
    return ::stat(path.c_str(), &info) == 0;
}

void to_json(nlohmann::ordered_json& out, const TaskFile& file) {
    out = nlohmann::ordered_json::object();
    out["id"] = file.id;
    out["path"] = file.path;
    out["name"] = file.name;
    out["added_at"] = file.added_at;
    out["exists"] = file.exists;
}

void to_json(nlohmann::ordered_json& out, const TaskComment& comment) {
    out = nlohmann::ordered_json::object();
    out["id"] = comment.id;
    out["body"] = comment.body;
    out["created_at"] = comment.created_at;
}

void to_json(nlohmann::ordered_json& out, const Task& task) {
    out = nlohmann::ordered_json::object();
    out["id"] = task.id;
    out["title"] = task.title;
    out["notes"] = task.notes;
    out["status"] = task.status;
    out["priority"] = task.priority;
    out["bucket"] = task.bucket;
    out["project"] = task.project;
    out["estimate_minutes"] = or_null<nlohmann::ordered_json>(task.estimate_minutes);
    out["tracked_seconds"] = task.tracked_seconds;
    out["timer_started_at"] = or_null<nlohmann::ordered_json>(task.timer_started_at);
    out["due_at"] = or_null<nlohmann::ordered_json>(task.due_at);
    // Kept a JSON float so a whole value is written as 3.0; a value that is not finite goes out as
    // null rather than as an invalid token.
    out["sort_order"] = std::isfinite(task.sort_order) ? nlohmann::ordered_json(task.sort_order)
                                                       : nlohmann::ordered_json(nullptr);
    out["created_at"] = task.created_at;
    out["updated_at"] = task.updated_at;
    out["completed_at"] = or_null<nlohmann::ordered_json>(task.completed_at);
    out["remind_at"] = or_null<nlohmann::ordered_json>(task.remind_at);
    out["routine_id"] = or_null<nlohmann::ordered_json>(task.routine_id);
    out["files"] = task.files;
    out["comments"] = task.comments;
}

void to_json(nlohmann::ordered_json& out, const QuickNote& note) {
    out = nlohmann::ordered_json::object();
    out["id"] = note.id;
    out["body"] = note.body;
    out["created_at"] = note.created_at;
    out["done_at"] = or_null<nlohmann::ordered_json>(note.done_at);
}

void to_json(nlohmann::ordered_json& out, const ActivityEntry& entry) {
    out = nlohmann::ordered_json::object();
    out["id"] = entry.id;
    out["at"] = entry.at;
    out["task_id"] = or_null<nlohmann::ordered_json>(entry.task_id);
    out["summary"] = entry.summary;
}

}  // namespace quillmark::plan
