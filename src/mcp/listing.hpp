#pragma once
// The answer of "list_tasks": the loaded tasks narrowed by the call's "bucket", "status" and
// "project", written as they are read.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/tools.hpp"
#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::mcp {

// True when the arguments hold no text under "project", or the task's project equals it with ASCII
// letters folded to lower case (same length in bytes, nothing trimmed).
bool project_matches(const nlohmann::json& args, const plan::Task& task);

// Whether the task passes the three filters: "bucket" and "status" equal byte for byte when they
// are texts, and the project filter.
bool passes_filters(const nlohmann::json& args, const plan::Task& task);

// {"count", "tasks", "today"}: the list-form rows of the tasks load_tasks lists for the cut-off
// that pass the filters, in its order, and the local day. One pass over the task rows writes the
// answer and its indented copy; neither the tasks nor the rows are held.
WrittenAnswer write_task_list(plan::Connection& db, int64_t cutoff, const nlohmann::json& args,
                              const std::string& today);

}  // namespace quillmark::mcp
