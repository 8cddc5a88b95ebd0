#pragma once
// The tool catalogue that "tools/list" answers: the eleven planner tools with their argument
// schemas.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmark::mcp {

// One tool's descriptor: name, description, input schema (closed object) and behaviour hints.
nlohmann::json describe_tool(const std::string& name, const std::string& description,
                             nlohmann::json properties, const std::vector<std::string>& required,
                             bool read_only);

// The eleven descriptors in catalogue order, built anew for each request.
std::vector<nlohmann::json> mcp_tool_list();

}  // namespace quillmark::mcp
