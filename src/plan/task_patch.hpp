#pragma once
// The partial update of one task. Values and trimming are the editing operation's business
// (tasks.hpp).
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace quillmark::plan
