#pragma once
// The partial update of one task, and its reader from the page's JSON argument. The reader checks
// only JSON types; values and trimming are the editing operation's business (tasks.hpp).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::plan {

// Absent: keep the task's value. The three-state fields hold std::nullopt inside for "clear".
using Cleared = std::optional<int64_t>;

struct TaskPatch {
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<std::string> status;
    std::optional<std::string> priority;
    std::optional<std::string> bucket;
    std::optional<std::string> project;
    std::optional<Cleared> estimate_minutes;
    std::optional<Cleared> due_at;
    std::optional<Cleared> remind_at;
    std::optional<double> sort_order;
};

// Field number 0..9 in declaration order for a key equal (byte for byte) to a field name.
std::optional<int> match_task_patch_field(std::string_view key);

// Reads an object (by key, in ascending key order) or a ten-element array (by position). The first
// refused member throws quillmark::Error with the reader's message, e.g.
// "invalid type: string \"x\", expected a string" or
// "invalid length 3, expected struct TaskPatch with 10 elements".
TaskPatch deserialize_task_patch_arg(const nlohmann::json& value);

// The same reader under the name the command dispatcher uses.
inline TaskPatch parse_task_patch(const nlohmann::json& value) {
    return deserialize_task_patch_arg(value);
}

}  // namespace quillmark::plan
