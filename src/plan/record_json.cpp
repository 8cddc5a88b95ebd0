/*
 * Turns plan records into JSON by two routes: an ordered tree, or text written directly. Tasks,
 * files and comments describe their fields once in the write_fields overloads, and the caller
 * picks the route by the writer it passes in. Quick notes and activity entries have the tree form
 * only and fill it key by key.
 */
#include "plan/record_json.hpp"

#include "common/json_optional.hpp"

namespace quillmark::plan {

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
    // Generic, so the record's type picks the overload for a file or a comment. Those two
    // overloads must stay above this one, or the call inside the lambda would not find them.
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

// Gives a tree the same field and records calls that JsonText has, so one write_fields serves both
// routes.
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

// write_fields writes only the members, so the braces are opened and closed here. A key added to
// write_fields reaches the text and the tree alike.
void write_json(JsonText& out, const Task& task) {
    out.begin_object();
    write_fields(out, task);
    out.end_object();
}

// An ordered_json keeps insertion order, so the order of these assignments is the order of the
// keys. done_at is set for open notes too, so the key is present either way.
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
