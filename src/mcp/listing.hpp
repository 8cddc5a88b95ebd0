#pragma once
// Narrowing the loaded tasks for "list_tasks" by the call's "bucket", "status" and "project".
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "plan/records.hpp"

namespace quillmark::mcp {

// True when the arguments hold no text under "project", or the task's project equals it with ASCII
// letters folded to lower case (same length in bytes, nothing trimmed).
bool project_matches(const nlohmann::json& args, const plan::Task& task);

// A walk over the loaded tasks; borrows both the tasks and the arguments.
struct ListingState {
    std::vector<plan::Task>::const_iterator position;
    std::vector<plan::Task>::const_iterator end;
    const nlohmann::json& args;
};

// The list-form row of the next task that passes the three filters, or nothing at the end.
std::optional<nlohmann::json> next_listed_task(ListingState& state);

// The rows of every task that passes, in the given order.
std::vector<nlohmann::json> collect_listed_tasks(const std::vector<plan::Task>& tasks,
                                                 const nlohmann::json& args);

}  // namespace quillmark::mcp
