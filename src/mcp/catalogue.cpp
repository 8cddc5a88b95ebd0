/*
 * Builds the JSON descriptors that tell a protocol client which tools exist and what arguments
 * they take. Shared schema fragments come first, are combined into property sets, and
 * describe_tool wraps each set in the same envelope. Nothing is kept between calls, and no call's
 * arguments are checked here.
 */
#include "mcp/catalogue.hpp"

#include "plan/value_sets.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

// A string field that takes one of the store's values.
template <std::size_t N>
json one_of(const std::array<std::string_view, N>& values) {
    // Starting from an explicit array keeps "enum" a list even for an empty value set; a default
    // json would be null.
    json allowed = json::array();
    for (const std::string_view value : values) allowed.push_back(std::string(value));
    return {{"type", "string"}, {"enum", std::move(allowed)}};
}

}  // namespace

// Every name in required must also be a key of properties: the schema is closed, so a required
// name that is not listed there would make every call invalid. An empty required is written as an
// empty array.
json describe_tool(const std::string& name, const std::string& description, json properties,
                   const std::vector<std::string>& required, bool read_only) {
    return {
        {"name", name},
        {"description", description},
        {"inputSchema",
         {{"type", "object"},
          {"properties", std::move(properties)},
          {"required", required},
          {"additionalProperties", false}}},
        {"annotations", {{"readOnlyHint", read_only}, {"destructiveHint", false}}},
    };
}

std::vector<json> mcp_tool_list() {
    const json string_type = {{"type", "string"}};
    json bucket = one_of(plan::BUCKET_VALUES);
    // The enum follows plan::BUCKET_VALUES by itself, but this sentence is written by hand and has
    // to be kept in step with it.
    bucket["description"] = "When: today, this_week, next_week or backlog";
    const json status = one_of(plan::TASK_STATUS_VALUES);
    const json priority = one_of(plan::PRIORITY_VALUES);
    // Only text is allowed here, so the empty string stands for "no date"; estimate_minutes below
    // lists null as a type instead.
    const json due_date = {{"type", "string"},
                           {"description", "YYYY-MM-DD, local. Empty string clears it."}};
    const json remind_at = {{"type", "string"},
                            {"description", "YYYY-MM-DDTHH:MM, local. Empty string clears it."}};
    const json id_only = {{"id", {{"type", "integer"}}}};
    const json day_text = {{"type", "string"}, {"description", "YYYY-MM-DD"}};

    // The fields a task tool may set, defined once for creating and updating.
    const json task_fields = {
        {"title", string_type},
        {"notes", string_type},
        {"status", status},
        {"priority", priority},
        {"bucket", bucket},
        {"project", string_type},
        {"due_date", due_date},
        {"estimate_minutes", {{"type", {"integer", "null"}}, {"minimum", 0}}},
        {"remind_at", remind_at},
    };
    // With "status" gone and the schema closed, a client cannot offer a status when it creates a
    // task.
    json create_fields = task_fields;
    create_fields.erase("status");
    // A copy again, so "status" is still present here; "id" says which task to change and is the
    // one required field.
    json update_fields = task_fields;
    update_fields["id"] = {{"type", "integer"}};

    const json list_fields = {
        {"bucket", bucket},
        {"status", status},
        {"project", string_type},
        {"include_done_days",
         {{"type", "integer"},
          {"minimum", 0},
          {"description", "Also list tasks finished in the last N days. Default 0."}}},
    };

    // Clients see the tools in this order, since handle_mcp_request puts the vector unchanged
    // under "tools". Passing json::object() as properties describes a tool that takes no
    // arguments.
    return {
        describe_tool("list_tasks",
                      "List open tasks (and optionally recently finished ones), with status, "
                      "priority, bucket, project, due date, estimate and tracked time.",
                      list_fields, {}, true),
        describe_tool("get_task", "One task with its notes, attached files and updates.", id_only,
                      {"id"}, true),
        describe_tool("create_task", "Add a task. Bucket defaults to today.", create_fields,
                      {"title"}, false),
        describe_tool("update_task", "Change any fields of a task. Only the fields given change.",
                      update_fields, {"id"}, false),
        describe_tool("complete_task", "Mark a task done (stops its timer).", id_only, {"id"},
                      false),
        describe_tool("add_task_update", "Add a progress update (a dated comment) to a task.",
                      {{"id", {{"type", "integer"}}}, {"body", string_type}}, {"id", "body"},
                      false),
        describe_tool("start_or_stop_timer",
                      "Start the task's timer, or stop it if it is running. Other tasks' timers "
                      "keep running.",
                      id_only, {"id"}, false),
        describe_tool("list_notes", "Open quick notes.", json::object(), {}, true),
        describe_tool("add_note", "Add a quick note.", {{"body", string_type}}, {"body"}, false),
        describe_tool("list_routines",
                      "Routines: tasks that repeat on set weekdays, with their reminder times.",
                      json::object(), {}, true),
        describe_tool("time_report",
                      "What got done, time tracked per project and per day, and what is overdue, "
                      "between two dates (inclusive, local).",
                      {{"from_date", day_text}, {"to_date", day_text}}, {"from_date", "to_date"},
                      true),
    };
}

}  // namespace quillmark::mcp
