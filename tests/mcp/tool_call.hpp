#pragma once
// Calls one tool the way "tools/call" does and gives its outcome as one comparable text: the
// answer's compact JSON, or "error: " and the error text.
#include <string>

#include "common/json_reader.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/tools.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan::testing {

inline std::string call_tool(SQLite::Database& db, const std::string& name,
                             const std::string& arguments = "{}") {
    const auto outcome = mcp::call_mcp_tool(db, name, read_json(arguments));
    return outcome.value ? mcp::write_json(*outcome.value) : "error: " + outcome.error;
}

// One field of the answer (parsed back) for checks that need not spell out a whole row.
inline nlohmann::json call_tool_json(SQLite::Database& db, const std::string& name,
                                     const std::string& arguments = "{}") {
    const auto outcome = mcp::call_mcp_tool(db, name, read_json(arguments));
    if (!outcome.value) throw std::runtime_error(outcome.error);
    return *outcome.value;
}

}  // namespace quillmark::plan::testing
