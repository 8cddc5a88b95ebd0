#pragma once
// Calls one tool the way "tools/call" does and gives its outcome as one comparable text: the
// answer's compact JSON, or "error: " and the error text.
#include <string>

#include "common/json_reader.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/tools.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan::testing {

inline std::string call_tool(Connection& db, const std::string& name,
                             const std::string& arguments = "{}") {
    auto outcome = mcp::call_mcp_tool(db, name, read_json(arguments));
    if (outcome.written) return std::move(outcome.written->compact).take_string();
    return outcome.ok() ? mcp::write_json(outcome.value) : "error: " + *outcome.error;
}

// One field of the answer (parsed back) for checks that need not spell out a whole row.
inline nlohmann::json call_tool_json(Connection& db, const std::string& name,
                                     const std::string& arguments = "{}") {
    const std::string answer = call_tool(db, name, arguments);
    if (answer.rfind("error: ", 0) == 0) throw std::runtime_error(answer.substr(7));
    return nlohmann::json::parse(answer);
}

}  // namespace quillmark::plan::testing
