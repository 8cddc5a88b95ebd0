#pragma once
// The watcher's two callbacks: the page lists the plan again, and a due reminder shows on the
// desktop.
#include <string>

#include "desktop/watcher.hpp"
#include "plan/records.hpp"
#include "shell/app.hpp"

namespace quillmark::app {

inline constexpr const char* PLAN_UPDATED_EVENT = "plan-updated";

// Emits "plan-updated" with a null payload to every listener; a failed emit is dropped.
void emit_plan_updated(const shell::App& app);

// The notification body of a due task: its project when not empty, otherwise "Reminder".
std::string reminder_body(const plan::Task& task);
// Shows one notification for a due task; a notification that cannot be shown is dropped.
void notify_due_task(const shell::App& app, const plan::Task& task);

// The callbacks handed to the watcher, each holding its own copy of the application handle.
ChangeListener make_change_listener(const shell::App& app);
DueTaskNotifier make_due_task_notifier(const shell::App& app);

}  // namespace quillmark::app
