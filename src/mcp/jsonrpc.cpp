#include "mcp/jsonrpc.hpp"

#include "common/json_reader.hpp"
#include "mcp/catalogue.hpp"
#include "mcp/tools.hpp"

namespace quillmark::mcp {

using nlohmann::json;

std::string write_json(const json& value, int indent) {
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

TextBlocks jsonrpc_error(const json& id, int64_t code, const std::string& message) {
    // Written as text: most malformed lines get this reply, and a tree for it would cost more
    // than reading the line.
    std::string line;
    line.reserve(message.size() + 64);
    line += R"({"error":{"code":)";
    line += std::to_string(code);
    line += R"(,"message":)";
    line += write_json(message);
    line += R"(},"id":)";
    line += write_json(id);
    line += R"(,"jsonrpc":"2.0"})";
    TextBlocks text;
    text.adopt(std::move(line));
    return text;
}

json mcp_tool_result(ToolOutcome outcome) {
    if (!outcome.ok()) {
        return {{"content", {{{"text", std::move(*outcome.error)}, {"type", "text"}}}},
                {"isError", true}};
    }
    json value = std::move(outcome.value);
    std::string text;
    try {
        text = write_json(value, 2);
    } catch (const json::exception&) {
        text.clear();  // writing cannot fail with replacement on; should it, the text stays empty
    }
    // The value is moved, not copied: a long task list would otherwise be held twice more.
    json structured = value.is_object() ? std::move(value) : json{{"result", std::move(value)}};
    json result = json::object();
    result["content"] = json::array({{{"text", std::move(text)}, {"type", "text"}}});
    result["structuredContent"] = std::move(structured);
    return result;
}

namespace {

// A member of an object, or null for a missing member or a value that is not an object.
const json& member(const json& value, const char* key) {
    static const json missing;
    if (!value.is_object()) return missing;
    const auto it = value.find(key);
    return it == value.end() ? missing : *it;
}

json initialize_result(const json& params) {
    const json& version = member(params, "protocolVersion");
    return {
        {"capabilities", {{"tools", json::object()}}},
        {"instructions", MCP_INSTRUCTIONS},
        {"protocolVersion", version.is_string() ? version : json(MCP_PROTOCOL_VERSION)},
        {"serverInfo",
         {{"name", MCP_SERVER_NAME}, {"title", MCP_SERVER_TITLE}, {"version", MCP_SERVER_VERSION}}},
    };
}

ToolOutcome call_tool(plan::Connection& db, const json& params) {
    const json& name = member(params, "name");
    const json& arguments = member(params, "arguments");
    const bool has_arguments = params.is_object() && params.contains("arguments");
    return call_mcp_tool(db, name.is_string() ? name.get_ref<const std::string&>() : "",
                         has_arguments ? arguments : json::object());
}

TextBlocks line_of(const json& reply) {
    TextBlocks line;
    line.adopt(write_json(reply));
    return line;
}

// The success reply of a tool that wrote its answer: the bytes of the reply that mcp_tool_result
// builds, with the answer's two texts moved in.
TextBlocks written_reply(const json& id, WrittenAnswer answer) {
    TextBlocks line;
    JsonText out(line, JsonText::Layout::Compact);
    out.begin_object();
    out.key("id");
    out.written_value(line_of(id));
    out.field("jsonrpc", "2.0");
    out.key("result");
    out.begin_object();
    out.key("content");
    out.begin_array();
    out.begin_object();
    out.key("text");
    out.written_string(std::move(answer.indented_quoted));
    out.field("type", "text");
    out.end_object();
    out.end_array();
    out.key("structuredContent");
    out.written_value(std::move(answer.compact));
    out.end_object();
    out.end_object();
    return line;
}

}  // namespace

std::optional<TextBlocks> handle_mcp_request(plan::Connection& db, std::string_view line) {
    auto read = read_json_or_fault(line);
    if (const auto* fault = std::get_if<JsonSyntaxError>(&read))
        return jsonrpc_error(nullptr, JSONRPC_PARSE_ERROR,
                             std::string("Parse error: ") + fault->what());
    json& message = std::get<json>(read);
    if (!message.is_object()) return std::nullopt;
    const auto id_it = message.find("id");
    if (id_it == message.end()) return std::nullopt;
    json id = *id_it;

    const json& method_value = member(message, "method");
    const std::string method = method_value.is_string() ? method_value.get<std::string>() : "";
    const json& params = member(message, "params");

    json result;
    if (method == "ping") {
        result = json::object();
    } else if (method == "initialize") {
        result = initialize_result(params);
    } else if (method == "tools/list") {
        result = {{"tools", mcp_tool_list()}};
    } else if (method == "tools/call") {
        ToolOutcome outcome = call_tool(db, params);
        if (outcome.written) return written_reply(id, std::move(*outcome.written));
        result = mcp_tool_result(std::move(outcome));
    } else {
        return jsonrpc_error(id, JSONRPC_METHOD_NOT_FOUND, "Unknown method " + method);
    }
    return line_of(json{{"id", std::move(id)}, {"jsonrpc", "2.0"}, {"result", std::move(result)}});
}

}  // namespace quillmark::mcp
