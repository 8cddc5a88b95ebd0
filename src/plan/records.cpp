/*
 * Reads rows of the plan database into records, translates enum values to and from their stored
 * texts, and turns records into JSON. The row readers go through the column_* functions, which
 * check the storage class SQLite reports before taking a value and throw an Error naming the
 * column when it does not fit. Task rows are read by positions looked up by name in TaskColumns,
 * while the other records rely on a fixed column order in the SELECT. The JSON half describes
 * tasks, files and comments once in write_fields, for tree and text output alike.
 */
#include "plan/records.hpp"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "common/error.hpp"
#include "common/json_optional.hpp"
#include "common/text.hpp"

namespace quillmark::plan {

namespace {

// Finds the text by exact, case-sensitive comparison and casts its position to the enum: a match
// at texts[2] gives the enumerator with value 2. The enumerators must therefore count up from 0 in
// the order of the texts, and there must be four of them. A value that is not listed, such as one
// in another case, throws with the field's name in the message.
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
        // SQLITE_NULL has no case of its own and ends here.
        default:
            return "Null";
    }
}

// Builds a message such as "Invalid column type Null at index: 0, name: id". Being noreturn, it
// lets the callers go on after the check as if the type were right.
[[noreturn]] void column_type_error(SQLite::Statement& row, int index, int type) {
    throw Error(std::string("Invalid column type ") + storage_class_name(type) +
                " at index: " + std::to_string(index) + ", name: " + row.getColumnName(index));
}

// Must be asked before the value is read, because SQLite may convert a value on access and its
// reported type is then no longer reliable.
int column_type(SQLite::Statement& row, int index) {
    return row.getColumn(index).getType();
}

}  // namespace

// The reverse of parse_status: the enumerator's number is the index into the texts. The index is
// not range-checked, so a value cast from an arbitrary number must not be passed. The functions
// for priority, bucket and label work the same way.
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

// Strict on purpose of the check: without it SQLite would convert silently, and a text such as
// 'abc' would read as 0. Null throws as well, so nullable columns go through column_optional_int.
int64_t column_int(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type != SQLITE_INTEGER) column_type_error(row, index, type);
    return row.getColumn(index).getInt64();
}

// Only Null becomes nullopt; a text or a real still throws in column_int.
std::optional<int64_t> column_optional_int(SQLite::Statement& row, int index) {
    if (column_type(row, index) == SQLITE_NULL) return std::nullopt;
    return column_int(row, index);
}

std::string column_text(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type != SQLITE_TEXT) column_type_error(row, index, type);
    // Pointer and byte count are taken together so that text with an embedded NUL is kept whole
    // instead of ending at the NUL. Empty text has length 0 and gives an empty string.
    const SQLite::Column column = row.getColumn(index);
    std::string text(static_cast<const char*>(column.getBlob()),
                     static_cast<std::size_t>(column.getBytes()));
    // SQLite does not check that stored text is well formed, so it is checked here, before it can
    // reach the JSON output, where strings must be valid Unicode.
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

// Accepts an integer as well, so a stored 3 reads as 3.0. Integers beyond 2^53 may be rounded by
// the conversion. Null, text and blobs throw.
double column_real(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type == SQLITE_INTEGER) return static_cast<double>(row.getColumn(index).getInt64());
    if (type != SQLITE_FLOAT) column_type_error(row, index, type);
    return row.getColumn(index).getDouble();
}

// Zero is false and any other integer is true, so 2 reads as true; Null throws rather than
// counting as false.
bool column_bool(SQLite::Statement& row, int index) {
    return column_int(row, index) != 0;
}

// Looks the positions up by name once, so that reading many rows needs no search per row and the
// SELECT may list its columns in any order. A name missing from the result makes SQLiteCpp throw
// here, before a row is read. external_id and reminded_at are not looked up and do not reach the
// record.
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

// `columns` must come from a statement with the same column layout as `row`, since only positions
// are used here. The files and comments are not filled in by this function. A column of the wrong
// type throws, so no half-read task is returned.
Task read_task_row(SQLite::Statement& row, const TaskColumns& columns) {
    Task task;
    task.id = column_int(row, columns.id);
    task.title = column_text(row, columns.title);
    task.notes = column_text(row, columns.notes);
    // Status, priority and bucket stay as stored text; they are not run through the parse
    // functions, so an unknown value is not rejected at this point.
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

// Expects the columns in the order id, path, name, added_at.
TaskFile read_task_file_row(SQLite::Statement& row) {
    TaskFile file;
    file.id = column_int(row, 0);
    file.path = column_text(row, 1);
    file.name = column_text(row, 2);
    file.added_at = column_int(row, 3);
    // Not stored but looked up on disk for each row read, so it costs a system call per file and
    // holds only for that moment.
    file.exists = path_exists(file.path);
    return file;
}

// Expects id, body, created_at. Braced initialization fills the members by position, so reordering
// TaskComment's fields would need the same change here.
TaskComment read_task_comment_row(SQLite::Statement& row) {
    return TaskComment{column_int(row, 0), column_text(row, 1), column_int(row, 2)};
}

// Expects id, body, created_at, done_at, the order list_open_notes selects. A Null done_at, which
// marks an open note, becomes nullopt.
QuickNote read_quick_note_row(SQLite::Statement& row) {
    return QuickNote{column_int(row, 0), column_text(row, 1), column_int(row, 2),
                     column_optional_int(row, 3)};
}

// Expects id, at, task_id, summary. task_id may be Null, and its table declares no foreign key on
// it, so an id read here need not belong to an existing task.
ActivityEntry read_activity_row(SQLite::Statement& row) {
    return ActivityEntry{column_int(row, 0), column_int(row, 1), column_optional_int(row, 2),
                         column_text(row, 3)};
}

// stat follows symbolic links, so a dangling link counts as missing, while a directory counts as
// existing. Any failure gives false, including a folder that may not be searched, so false does
// not prove that the file is gone.
bool path_exists(const std::string& path) {
    // A path with an embedded NUL would name a different, shorter path to the system.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

namespace {

// The fields of each record's JSON form, in declaration order; written into a tree or a text alike.
template <class Out>
void write_fields(Out& out, const TaskFile& file) {
    out.field("id", file.id);
    out.field("path", file.path);
    out.field("name", file.name);
    out.field("added_at", file.added_at);
    out.field("exists", file.exists);
}

template <class Out>
void write_fields(Out& out, const TaskComment& comment) {
    out.field("id", comment.id);
    out.field("body", comment.body);
    out.field("created_at", comment.created_at);
}

template <class Out>
void write_fields(Out& out, const Task& task) {
    // The record's type selects the file or the comment overload, both of which must be declared
    // above this function to be found.
    const auto each = [](auto& inner, const auto& record) { write_fields(inner, record); };
    out.field("id", task.id);
    out.field("title", task.title);
    out.field("notes", task.notes);
    out.field("status", task.status);
    out.field("priority", task.priority);
    out.field("bucket", task.bucket);
    out.field("project", task.project);
    out.field("estimate_minutes", task.estimate_minutes);
    out.field("tracked_seconds", task.tracked_seconds);
    out.field("timer_started_at", task.timer_started_at);
    out.field("due_at", task.due_at);
    // A whole value keeps its decimal point (3.0); one that is not finite is written as null.
    out.field("sort_order", task.sort_order);
    out.field("created_at", task.created_at);
    out.field("updated_at", task.updated_at);
    out.field("completed_at", task.completed_at);
    out.field("remind_at", task.remind_at);
    out.field("routine_id", task.routine_id);
    out.records("files", task.files, each);
    out.records("comments", task.comments, each);
}

// Wraps the tree in a writer with the calls write_fields uses, so the to_json functions for file,
// comment and task differ only in the record they pass.
template <class Record>
void to_tree(nlohmann::ordered_json& out, const Record& record) {
    JsonTree<nlohmann::ordered_json> tree(out);
    write_fields(tree, record);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const TaskFile& file) {
    to_tree(out, file);
}

void to_json(nlohmann::ordered_json& out, const TaskComment& comment) {
    to_tree(out, comment);
}

void to_json(nlohmann::ordered_json& out, const Task& task) {
    to_tree(out, task);
}

// Adds the enclosing braces that write_fields leaves out. Sharing that function with the tree
// keeps keys and their order the same in both forms.
void write_json(JsonText& out, const Task& task) {
    out.begin_object();
    write_fields(out, task);
    out.end_object();
}

void to_json(nlohmann::ordered_json& out, const QuickNote& note) {
    // Starting from a fresh object drops whatever `out` held, so earlier keys can neither survive
    // nor disturb the insertion order.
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
    // The key is set for an entry without a task as well, so the object has the same four keys
    // either way.
    out["task_id"] = or_null<nlohmann::ordered_json>(entry.task_id);
    out["summary"] = entry.summary;
}

}  // namespace quillmark::plan
