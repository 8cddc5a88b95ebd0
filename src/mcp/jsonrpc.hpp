#pragma once
// One protocol message in, at most one reply out: the JSON-RPC 2.0 envelope and the four methods
// the server answers ("initialize", "ping", "tools/list", "tools/call").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "mcp/tools.hpp"
#include "plan/connection.hpp"

namespace quillmark::mcp {

inline constexpr std::string_view MCP_PROTOCOL_VERSION = "2025-06-18";
inline constexpr std::string_view MCP_SERVER_NAME = "quillmark";
inline constexpr std::string_view MCP_SERVER_TITLE = "Quillmark";
// The protocol server's own version, independent of the application's.
inline constexpr std::string_view MCP_SERVER_VERSION = "0.2.0";
inline constexpr std::string_view MCP_INSTRUCTIONS =
    "Quillmark is the user's day planner. Read the plan with list_tasks before changing it. "
    "Buckets: today, this_week, next_week, backlog. Statuses: todo, in_progress, waiting, done. "
    "Priorities: low, normal, high, urgent. Dates are the user's local time.";

inline constexpr int64_t JSONRPC_PARSE_ERROR = -32700;
inline constexpr int64_t JSONRPC_METHOD_NOT_FOUND = -32601;

// The compact line {"error": {"code", "message"}, "id", "jsonrpc": "2.0"}.
TextBlocks jsonrpc_error(const nlohmann::json& id, int64_t code, const std::string& message);

// The result of "tools/call" for a tool's outcome of a value or an error: the value's indented text
// and the value itself (wrapped under "result" when it is not an object), or the error text with
// "isError".
nlohmann::json mcp_tool_result(ToolOutcome outcome);

// The reply to one line as the compact text of its one line (without the line feed), or nothing
// for a notification (no id) and for anything that is not an object. Only "tools/call" touches the
// connection. A tool that writes its answer as it builds it has its text spliced in, not copied.
std::optional<TextBlocks> handle_mcp_request(plan::Connection& db, std::string_view line);

// JSON text as the server writes it: keys in byte order, only '"', '\' and U+0000..U+001F escaped,
// invalid UTF-8 replaced. indent < 0 gives the compact one-line form.
std::string write_json(const nlohmann::json& value, int indent = -1);

}  // namespace quillmark::mcp
