#pragma once
// The short rows in which protocol clients see the plan: tasks (list and detail form), their files
// and updates, and quick notes. Instants become local texts; nothing here fails.
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "plan/records.hpp"

namespace quillmark::mcp {

// How many characters of a task's notes the list form shows.
inline constexpr std::size_t TASK_ROW_NOTES_MAX_CHARS = 280;

// A task's row; `detail` adds the whole notes, "files" and "updates".
nlohmann::json task_to_json(const plan::Task& task, bool detail);

// List-form rows of every task, in order.
std::vector<nlohmann::json> render_task_rows(const std::vector<plan::Task>& tasks);

// {"exists", "name", "path"} per file.
std::vector<nlohmann::json> render_file_rows(const std::vector<plan::TaskFile>& files);

// {"at", "body"} per update.
std::vector<nlohmann::json> render_comment_rows(const std::vector<plan::TaskComment>& comments);

// {"body", "created", "id"} per note.
std::vector<nlohmann::json> collect_note_rows(const std::vector<plan::QuickNote>& notes);

}  // namespace quillmark::mcp
