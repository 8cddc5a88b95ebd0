#pragma once
// The short rows in which protocol clients see the plan: tasks (list and detail form), their files
// and updates, and quick notes. Instants become local texts; nothing here fails.
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "plan/records.hpp"

namespace quillmark::mcp {

// How many characters of a task's notes the list form shows.
inline constexpr std::size_t TASK_ROW_NOTES_MAX_CHARS = 280;

// A task's row; `detail` adds the whole notes, "files" ({"exists", "name", "path"} per file) and
// "updates" ({"at", "body"} per update).
nlohmann::json task_to_json(const plan::Task& task, bool detail);

// A task's list-form row written into two texts at once: the same bytes as its tree's.
void write_list_row(JsonTextPair& out, const plan::Task& task);

// List-form rows of every task, in order.
std::vector<nlohmann::json> render_task_rows(const std::vector<plan::Task>& tasks);

// {"body", "created", "id"} per note.
std::vector<nlohmann::json> collect_note_rows(const std::vector<plan::QuickNote>& notes);

}  // namespace quillmark::mcp
