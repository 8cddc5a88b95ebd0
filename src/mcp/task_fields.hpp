#pragma once
// Reading the task fields of "create_task" and "update_task" into a partial update: local due days
// and reminder times become Unix seconds; value checks are left to applying the patch.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "plan/task_patch.hpp"

namespace quillmark::mcp {

// A due day is stored at its local midnight plus this many seconds (17:00 on ordinary days).
inline constexpr int64_t DUE_DAY_OFFSET_SECONDS = 61200;

// Reads "estimate_minutes", "due_date", "remind_at", then the six text fields, in that order. The
// first refused value throws quillmark::Error with its message.
plan::TaskPatch parse_task_fields(const nlohmann::json& args);

}  // namespace quillmark::mcp
