#pragma once
// Running one tool call: the dispatch by name, the outcome type and the argument readers that every
// tool body shares.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "common/outcome.hpp"
#include "plan/connection.hpp"

namespace quillmark::mcp {

// A tool's answer, an object, written as it was built rather than held as a value: its indented
// text, already escaped as the inside of a JSON string, and its compact text.
struct WrittenAnswer {
    TextBlocks indented_quoted;
    TextBlocks compact;
};

// A tool's answer: a value, written as it was built, or its one-line error text.
using ToolOutcome = Outcome<nlohmann::json, WrittenAnswer>;

// Runs the tool of that name (compared byte for byte) with the call's arguments: an object's
// members, any other value counting as no arguments. Every failure, the tool's own or the store's,
// comes back as the outcome's error text.
ToolOutcome call_mcp_tool(plan::Connection& db, std::string_view name,
                          const nlohmann::json& arguments);

// The text under `key` when it is a JSON string (untrimmed, empty included); nothing otherwise.
std::optional<std::string> get_string_arg(const nlohmann::json& args, std::string_view key);

// The task id under "id": an integer written without fraction or exponent in the signed 64-bit
// range. Throws quillmark::Error("id is needed.") otherwise.
int64_t get_task_id(const nlohmann::json& args);

}  // namespace quillmark::mcp
