#include "mcp/rows.hpp"

#include "common/clock.hpp"
#include "common/json_optional.hpp"
#include "common/text.hpp"
#include "mcp/local_dates.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

json optional_text(const std::optional<int64_t>& instant, std::string (*format)(int64_t)) {
    return instant ? json(format(*instant)) : json(nullptr);
}

}  // namespace

json task_to_json(const plan::Task& task, bool detail) {
    const int64_t running =
        task.timer_started_at ? elapsed_seconds(*task.timer_started_at, now_seconds()) : 0;
    json row = {
        {"bucket", task.bucket},
        {"completed", optional_text(task.completed_at, format_local_datetime)},
        {"due_date", optional_text(task.due_at, format_local_date)},
        {"estimate_minutes", or_null(task.estimate_minutes)},
        {"from_routine", task.routine_id.has_value()},
        {"id", task.id},
        {"priority", task.priority},
        {"project", task.project},
        {"remind_at", optional_text(task.remind_at, format_local_datetime)},
        {"status", task.status},
        {"timer_running", task.timer_started_at.has_value()},
        {"title", task.title},
        {"tracked_minutes", saturating_add(task.tracked_seconds, running) / 60},
    };
    if (detail) {
        row["notes"] = task.notes;
        row["files"] = render_file_rows(task.files);
        row["updates"] = render_comment_rows(task.comments);
    } else if (!task.notes.empty()) {
        row["notes"] = take_chars(task.notes, TASK_ROW_NOTES_MAX_CHARS);
    }
    return row;
}

std::vector<json> render_task_rows(const std::vector<plan::Task>& tasks) {
    std::vector<json> rows;
    rows.reserve(tasks.size());
    for (const auto& task : tasks) rows.push_back(task_to_json(task, false));
    return rows;
}

std::vector<json> render_file_rows(const std::vector<plan::TaskFile>& files) {
    std::vector<json> rows;
    rows.reserve(files.size());
    for (const auto& file : files) {
        rows.push_back({{"exists", file.exists}, {"name", file.name}, {"path", file.path}});
    }
    return rows;
}

std::vector<json> render_comment_rows(const std::vector<plan::TaskComment>& comments) {
    std::vector<json> rows;
    rows.reserve(comments.size());
    for (const auto& comment : comments) {
        rows.push_back({{"at", format_local_datetime(comment.created_at)}, {"body", comment.body}});
    }
    return rows;
}

std::vector<json> collect_note_rows(const std::vector<plan::QuickNote>& notes) {
    std::vector<json> rows;
    rows.reserve(notes.size());
    for (const auto& note : notes) {
        rows.push_back({{"body", note.body},
                        {"created", format_local_datetime(note.created_at)},
                        {"id", note.id}});
    }
    return rows;
}

}  // namespace quillmark::mcp
