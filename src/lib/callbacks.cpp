#include "lib/callbacks.hpp"

namespace quillmark::app {

void emit_plan_updated(const shell::App& app) {
    try {
        app.emit(PLAN_UPDATED_EVENT, nullptr);
    } catch (const std::exception&) {
        // Nothing to retry: the page lists the plan again on the next change or at its start.
    }
}

std::string reminder_body(const plan::Task& task) {
    return task.project.empty() ? std::string("Reminder") : task.project;
}

void notify_due_task(const shell::App& app, const plan::Task& task) {
    // The task stays marked as reminded whether or not the desktop showed it.
    app.notify(task.title, reminder_body(task));
}

ChangeListener make_change_listener(const shell::App& app) {
    return [app] { emit_plan_updated(app); };
}

DueTaskNotifier make_due_task_notifier(const shell::App& app) {
    return [app](const plan::Task& task) { notify_due_task(app, task); };
}

}  // namespace quillmark::app
