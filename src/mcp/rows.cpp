/*
 * Turns plan records into the JSON rows that clients receive. A task's fields are written by one
 * template, which knows nothing of its target: task_to_json points it at a value tree and
 * write_list_row at a pair of texts, so both forms follow the same sequence of keys. A running
 * timer is measured against the clock while the row is written, so the same task can show more
 * minutes in a later row.
 */
#include "mcp/rows.hpp"

#include "common/clock.hpp"
#include "common/text.hpp"
#include "mcp/local_dates.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

// An absent instant stays absent and `format` is not called.
std::optional<std::string> local_text(const std::optional<int64_t>& instant,
                                      std::string (*format)(int64_t)) {
    return instant ? std::optional<std::string>(format(*instant)) : std::nullopt;
}

template <class Out>
void write_file_row(Out& out, const plan::TaskFile& file) {
    out.field("exists", file.exists);
    out.field("name", file.name);
    out.field("path", file.path);
}

template <class Out>
void write_update_row(Out& out, const plan::TaskComment& comment) {
    out.field("at", format_local_datetime(comment.created_at));
    out.field("body", comment.body);
}

// The row's fields in ascending byte order of their keys, the order in which the server writes
// every object; written into a tree or a text alike.
template <class Out>
void write_row_fields(Out& out, const plan::Task& task, bool detail) {
    // The open timer session is not yet part of tracked_seconds, so its length is worked out here;
    // without a timer it adds 0.
    const int64_t running =
        task.timer_started_at ? elapsed_seconds(*task.timer_started_at, now_seconds()) : 0;
    out.field("bucket", task.bucket);
    out.field("completed", local_text(task.completed_at, format_local_datetime));
    out.field("due_date", local_text(task.due_at, format_local_date));
    out.field("estimate_minutes", task.estimate_minutes);
    // This block stands here, apart from the other detail block, because "files" sorts between
    // "estimate_minutes" and "from_routine".
    if (detail) {
        out.records("files", task.files,
                    [](auto& row, const plan::TaskFile& file) { write_file_row(row, file); });
    }
    out.field("from_routine", task.routine_id.has_value());
    out.field("id", task.id);
    // The detail form has "notes" even when they are empty; the list form leaves the key out then.
    if (detail) {
        out.field("notes", task.notes);
    } else if (!task.notes.empty()) {
        out.field("notes", take_chars(task.notes, TASK_ROW_NOTES_MAX_CHARS));
    }
    out.field("priority", task.priority);
    out.field("project", task.project);
    out.field("remind_at", local_text(task.remind_at, format_local_datetime));
    out.field("status", task.status);
    out.field("timer_running", task.timer_started_at.has_value());
    out.field("title", task.title);
    // Seconds are added before the division so that part minutes count together: 50 tracked and 70
    // running give 120 / 60 = 2, where dividing each first would give 1.
    out.field("tracked_minutes", saturating_add(task.tracked_seconds, running) / 60);
    if (detail) {
        out.records("updates", task.comments, [](auto& row, const plan::TaskComment& comment) {
            write_update_row(row, comment);
        });
    }
}

}  // namespace

json task_to_json(const plan::Task& task, bool detail) {
    json row;
    JsonTree<json> tree(row);
    write_row_fields(tree, task, detail);
    return row;
}

void write_list_row(JsonTextPair& out, const plan::Task& task) {
    // write_row_fields emits only members, so the braces of the text form are opened and closed
    // around it.
    out.begin_object();
    write_row_fields(out, task, false);
    out.end_object();
}

std::vector<json> render_task_rows(const std::vector<plan::Task>& tasks) {
    std::vector<json> rows;
    rows.reserve(tasks.size());
    for (const auto& task : tasks) rows.push_back(task_to_json(task, false));
    return rows;
}

std::vector<json> collect_note_rows(const std::vector<plan::QuickNote>& notes) {
    std::vector<json> rows;
    rows.reserve(notes.size());
    for (const auto& note : notes) {
        // Each inner pair starts with a string, so nlohmann::json builds an object from the list,
        // not an array of arrays.
        rows.push_back({{"body", note.body},
                        {"created", format_local_datetime(note.created_at)},
                        {"id", note.id}});
    }
    return rows;
}

}  // namespace quillmark::mcp
