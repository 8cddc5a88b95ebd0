#pragma once
// Attached files, progress updates (comments) and deletion of a task. None of these changes the
// task's updated_at; each writes in one transaction with the write lock and writes nothing when it
// fails, its read-back included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::plan {

// The last component of a path: "\" and "/" both separate; a trailing separator and "." components
// are ignored; a drive ("C:"), a network share prefix and the root are not components. No name for
// a path without a component or ending in "..". The file system is not consulted.
std::optional<std::string> file_name_from_path(std::string_view path);

// Adds a trimmed update ("Write something first." when blank). Returns the task as read back.
Task add_comment(Connection& db, int64_t task_id, std::string_view body);

// Attaches a path ("That isn't a file." when it has no name); the same path twice keeps the first
// row. Logs "Attached <name>". Returns the task as read back.
Task attach_file(Connection& db, int64_t task_id, std::string_view path);

// Removes the file only when it belongs to that task. Returns the task as read back.
Task detach_file(Connection& db, int64_t task_id, int64_t file_id);

// Deletes the task with its files and updates, and logs "Deleted “title”", all in one transaction.
// Time entries and earlier activity entries stay.
void delete_task(Connection& db, int64_t task_id);

}  // namespace quillmark::plan
