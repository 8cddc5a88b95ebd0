#pragma once
// The short row in which protocol clients see a routine: weekday names and a clock time.
#include <vector>

#include <nlohmann/json.hpp>

#include "routines/routines.hpp"

namespace quillmark::mcp {

// {"active", "days", "estimate_minutes", "id", "priority", "project", "remind_at", "title"} per
// routine, in order.
std::vector<nlohmann::json> collect_routine_rows(const std::vector<plan::Routine>& routines);

}  // namespace quillmark::mcp
