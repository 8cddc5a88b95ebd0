/*
 * Pins the tool catalogue that clients are shown: the names and their order, and the exact JSON of
 * several entries. The entries are picked by position, so the name check comes first and the later
 * indexes lean on it. Comparing whole texts means that a changed word in a description, an extra
 * field or a different "required" list fails here. The create_task entry is checked by its field
 * names instead of its full text.
 */
#include "mcp/catalogue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "mcp/jsonrpc.hpp"

namespace {

using quillmark::mcp::mcp_tool_list;
using quillmark::mcp::write_json;

TEST(Catalogue, ElevenToolsInOrderWithTheirSchemas) {
    const auto tools = mcp_tool_list();
    std::string names;
    // A space follows each name, the last one too, so the expected text ends in a space.
    for (const auto& tool : tools) names += tool["name"].get<std::string>() + " ";
    EXPECT_EQ(names,
              "list_tasks get_task create_task update_task complete_task add_task_update "
              "start_or_stop_timer list_notes add_note list_routines time_report ");

    // The number is the position in the list above, counted from 0: 3 is update_task and 10 is
    // time_report. Object keys stand in alphabetical order at every depth, whatever order the
    // catalogue builds them in, while "enum" and "required" are arrays and keep the order they
    // were given. A tool without arguments still spells out empty "properties" and "required", as
    // list_notes shows.
    const std::pair<int, std::string> written[] = {
        {0,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":true},"description":"List open tasks (and optionally recently finished ones), with status, priority, bucket, project, due date, estimate and tracked time.","inputSchema":{"additionalProperties":false,"properties":{"bucket":{"description":"When: today, this_week, next_week or backlog","enum":["today","this_week","next_week","backlog"],"type":"string"},"include_done_days":{"description":"Also list tasks finished in the last N days. Default 0.","minimum":0,"type":"integer"},"project":{"type":"string"},"status":{"enum":["todo","in_progress","waiting","done"],"type":"string"}},"required":[],"type":"object"},"name":"list_tasks"})"},
        {3,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":false},"description":"Change any fields of a task. Only the fields given change.","inputSchema":{"additionalProperties":false,"properties":{"bucket":{"description":"When: today, this_week, next_week or backlog","enum":["today","this_week","next_week","backlog"],"type":"string"},"due_date":{"description":"YYYY-MM-DD, local. Empty string clears it.","type":"string"},"estimate_minutes":{"minimum":0,"type":["integer","null"]},"id":{"type":"integer"},"notes":{"type":"string"},"priority":{"enum":["low","normal","high","urgent"],"type":"string"},"project":{"type":"string"},"remind_at":{"description":"YYYY-MM-DDTHH:MM, local. Empty string clears it.","type":"string"},"status":{"enum":["todo","in_progress","waiting","done"],"type":"string"},"title":{"type":"string"}},"required":["id"],"type":"object"},"name":"update_task"})"},
        {4,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":false},"description":"Mark a task done (stops its timer).","inputSchema":{"additionalProperties":false,"properties":{"id":{"type":"integer"}},"required":["id"],"type":"object"},"name":"complete_task"})"},
        {5,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":false},"description":"Add a progress update (a dated comment) to a task.","inputSchema":{"additionalProperties":false,"properties":{"body":{"type":"string"},"id":{"type":"integer"}},"required":["id","body"],"type":"object"},"name":"add_task_update"})"},
        {6,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":false},"description":"Start the task's timer, or stop it if it is running. Other tasks' timers keep running.","inputSchema":{"additionalProperties":false,"properties":{"id":{"type":"integer"}},"required":["id"],"type":"object"},"name":"start_or_stop_timer"})"},
        {7,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":true},"description":"Open quick notes.","inputSchema":{"additionalProperties":false,"properties":{},"required":[],"type":"object"},"name":"list_notes"})"},
        {10,
         R"({"annotations":{"destructiveHint":false,"readOnlyHint":true},"description":"What got done, time tracked per project and per day, and what is overdue, between two dates (inclusive, local).","inputSchema":{"additionalProperties":false,"properties":{"from_date":{"description":"YYYY-MM-DD","type":"string"},"to_date":{"description":"YYYY-MM-DD","type":"string"}},"required":["from_date","to_date"],"type":"object"},"name":"time_report"})"},
    };
    // The index is printed on a failure, since two long JSON texts alone don't show quickly which
    // tool differs.
    for (const auto& [index, text] : written) EXPECT_EQ(write_json(tools[index]), text) << index;

    // Creating offers the task fields without "status"; updating offers them all and "id".
    std::string create_keys;
    // The keys come out sorted, so the expected text below is alphabetical and does not show the
    // order of declaration.
    for (const auto& [key, schema] : tools[2]["inputSchema"]["properties"].items()) {
        create_keys += key + " ";
    }
    // These eight are the ten fields of update_task less "id" and "status": a new task has no id
    // to send yet. A field added to both tools has to be added here and in the update_task text
    // above.
    EXPECT_EQ(create_keys,
              "bucket due_date estimate_minutes notes priority project remind_at title ");
    // Only the title must be sent; update_task requires the id instead and leaves the title
    // optional.
    EXPECT_EQ(write_json(tools[2]["inputSchema"]["required"]), R"(["title"])");
}

}  // namespace
