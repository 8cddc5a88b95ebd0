/*
 * Finds a tool by name in a fixed table and runs it behind one common function signature, although
 * the bodies return two different answer types. The argument readers serve those bodies: an
 * optional text comes back as nothing, while a missing id throws and is turned into error text by
 * call_mcp_tool.
 */
#include "mcp/tools.hpp"

#include <cstdint>

#include "common/error.hpp"
#include "common/json_int64.hpp"
#include "mcp/tool_bodies.hpp"
#include "plan/refusal.hpp"

namespace quillmark::mcp {

using nlohmann::json;

std::optional<std::string> get_string_arg(const json& args, std::string_view key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

int64_t get_task_id(const json& args) {
    const auto it = args.find("id");
    if (it != args.end()) {
        // An id that is present but does not convert falls through to the same error as a missing
        // one.
        if (auto id = as_int64(*it)) return *id;
    }
    throw Error("id is needed.");
}

namespace {

using Body = ToolOutcome (*)(plan::Connection&, const json&);

// The two overloads let the body's return type choose how its answer is wrapped.
ToolOutcome answer_of(json value) {
    return ToolOutcome::success(std::move(value));
}
ToolOutcome answer_of(WrittenAnswer answer) {
    return ToolOutcome::success_written(std::move(answer));
}

// Each tool body gives its own instance, and all instances fit the Body pointer type.
template <auto tool_body>
ToolOutcome run(plan::Connection& db, const json& args) {
    return answer_of(tool_body(db, args));
}

struct NamedTool {
    std::string_view name;
    Body body;
};

// A tool can be called only if it is listed here; names must stay distinct, since the first match
// is the one that runs.
constexpr NamedTool TOOLS[] = {
    {"get_task", run<get_task_tool>},
    {"add_note", run<add_note_tool>},
    {"list_tasks", run<list_tasks_tool>},
    {"list_notes", run<list_notes_tool>},
    {"create_task", run<create_task_tool>},
    {"update_task", run<update_task_tool>},
    {"time_report", run<time_report_tool>},
    {"complete_task", run<complete_task_tool>},
    {"list_routines", run<list_routines_tool>},
    {"add_task_update", run<add_task_update_tool>},
    {"start_or_stop_timer", run<start_or_stop_timer_tool>},
};

}  // namespace

ToolOutcome call_mcp_tool(plan::Connection& db, std::string_view name, const json& arguments) {
    // Static, so the reference `args` can bind to it without building an empty object on each
    // call.
    static const json no_arguments = json::object();
    const json& args = arguments.is_object() ? arguments : no_arguments;
    for (const auto& tool : TOOLS) {
        if (tool.name != name) continue;
        // The protocol's one boundary: a refusal becomes the outcome's error text.
        return plan::answer_or_refusal<ToolOutcome>([&] { return tool.body(db, args); });
    }
    return ToolOutcome::failure("Unknown tool " + std::string(name) + ".");
}

}  // namespace quillmark::mcp
