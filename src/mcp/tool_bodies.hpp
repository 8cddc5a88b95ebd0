#pragma once
// The bodies of the eleven tools. Each reads the arguments it knows from the object it is given,
// calls the plan store and returns its answer; failures throw quillmark::Error (or come from SQLite
// as SQLite::Exception) with the text the client sees.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp/tools.hpp"
#include "plan/connection.hpp"

namespace quillmark::mcp {

WrittenAnswer list_tasks_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json get_task_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json create_task_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json update_task_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json complete_task_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json add_task_update_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json start_or_stop_timer_tool(plan::Connection& db, const nlohmann::json& args);

nlohmann::json list_notes_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json add_note_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json list_routines_tool(plan::Connection& db, const nlohmann::json& args);
nlohmann::json time_report_tool(plan::Connection& db, const nlohmann::json& args);

// Seconds per key to whole minutes per key (truncated), every key kept.
nlohmann::json render_minutes_map(const std::map<std::string, int64_t>& seconds);

}  // namespace quillmark::mcp
