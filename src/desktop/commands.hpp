#pragma once
// The bodies of the page's planner commands. Each takes its arguments as the dispatcher read them,
// followed by the shared state when it works on the plan; it holds the state's lock for its whole
// run and answers a JSON value or one line of error text.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/app_state.hpp"
#include "plan/task_patch.hpp"
#include "routines/routines.hpp"

namespace quillmark::app {

// How long finished tasks stay in the task list.
inline constexpr int64_t RECENT_DONE_SECONDS = 14 * 86400;
inline constexpr int64_t ACTIVITY_DEFAULT_LIMIT = 50;
inline constexpr int64_t ACTIVITY_MAX_LIMIT = 500;

CommandResult plan_list_tasks(AppState& state);
CommandResult plan_create_task(const std::string& title, const std::optional<std::string>& bucket,
                               const std::optional<std::string>& project, AppState& state);
CommandResult plan_update_task(int64_t id, const plan::TaskPatch& patch, AppState& state);
CommandResult plan_delete_task(int64_t id, AppState& state);
CommandResult plan_toggle_timer(int64_t id, AppState& state);
CommandResult plan_attach_file(int64_t id, const std::string& path, AppState& state);
CommandResult plan_detach_file(int64_t id, int64_t file_id, AppState& state);
CommandResult plan_add_comment(int64_t id, const std::string& body, AppState& state);

CommandResult plan_list_notes(AppState& state);
CommandResult plan_add_note(const std::string& body, AppState& state);
CommandResult plan_finish_note(int64_t id, AppState& state);
CommandResult plan_note_to_task(int64_t id, AppState& state);

CommandResult plan_activity(const std::optional<int64_t>& limit, AppState& state);

CommandResult plan_report(int64_t from, int64_t to, AppState& state);
// Does not touch the plan, so it takes no state.
CommandResult save_text_file(const std::string& path, const std::string& contents);

CommandResult plan_list_routines(AppState& state);
// Saves, then runs today's due routines; answers the routine as saved (before that run).
CommandResult plan_save_routine(const plan::Routine& routine, AppState& state);
CommandResult plan_delete_routine(int64_t id, AppState& state);

}  // namespace quillmark::app
