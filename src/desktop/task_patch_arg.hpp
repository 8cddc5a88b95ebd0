#pragma once
// The page's partial-update argument of one task. The reader checks only JSON types; values and
// trimming are the editing operation's business (plan/tasks.hpp).
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "plan/task_patch.hpp"

namespace quillmark::app {

// Field number 0..9 in declaration order for a key equal (byte for byte) to a field name.
std::optional<int> match_task_patch_field(std::string_view key);

// Reads an object (by key, in ascending key order) or a ten-element array (by position). The first
// refused member throws quillmark::Error with the reader's message, e.g.
// "invalid type: string \"x\", expected a string" or
// "invalid length 3, expected struct TaskPatch with 10 elements".
plan::TaskPatch deserialize_task_patch_arg(const nlohmann::json& value);

// The same reader under the name the command dispatcher uses.
inline plan::TaskPatch parse_task_patch(const nlohmann::json& value) {
    return deserialize_task_patch_arg(value);
}

}  // namespace quillmark::app
