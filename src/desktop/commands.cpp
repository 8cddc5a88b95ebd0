/*
 * Carries out the page's planner commands by handing a small body to the shared state, which runs
 * it under the connection's lock and turns refusals into error text. Arguments are captured by
 * reference, which holds because the body has finished before the command returns. The lock is not
 * recursive, so a body must work through the connection it is given and not call another command
 * that takes the same state. Saving a text file needs no connection and bypasses the lock.
 */
#include "desktop/commands.hpp"

#include <algorithm>

#include "common/calendar.hpp"
#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/json_text.hpp"
#include "plan/activity.hpp"
#include "plan/quick_notes.hpp"
#include "plan/record_json.hpp"
#include "plan/task_files.hpp"
#include "plan/tasks.hpp"
#include "plan/timer.hpp"
#include "plan/write_lock.hpp"
#include "reports/report.hpp"
#include "reports/text_file.hpp"
#include "routines/materialise.hpp"

namespace quillmark::app {

using nlohmann::ordered_json;

CommandResult plan_list_tasks(AppState& state) {
    // Written as the tasks are read, each with its files and updates: the list is never held as
    // records or as a tree.
    return state.run_locked([](plan::Connection& db) {
        TextBlocks text(TextBlocks::UNBOUNDED);
        JsonText out(text, JsonText::Layout::Compact);
        out.begin_array();
        // One reader serves the whole scan, filling in each task's details as it comes by.
        plan::DetailReader details(db);
        // The cutoff is 14 * 86400 = 1209600 seconds before now; with a clock at 2000000 it is
        // 790400.
        plan::scan_tasks(db, now_seconds() - RECENT_DONE_SECONDS, [&](plan::Task& task) {
            // Must come before the write: the task goes out as JSON at once and cannot be
            // completed afterwards.
            details.load(task);
            plan::write_json(out, task);
        });
        out.end_array();
        // The text is handed over as already written JSON, so answer_text passes it on without
        // serialising it again. The array has to be closed before the text is taken.
        return CommandResult::success_written(std::move(text).take_string());
    });
}

CommandResult plan_create_task(const std::string& title, const std::optional<std::string>& bucket,
                               const std::optional<std::string>& project, AppState& state) {
    return state.run_locked([&](plan::Connection& db) {
        // The conversion to JSON happens inside the body, so it too runs under the lock, and a
        // failure in it rolls back a transaction still open.
        return ordered_json(plan::insert_task(db, title, bucket, project));
    });
}

CommandResult plan_update_task(int64_t id, const plan::TaskPatch& patch, AppState& state) {
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::apply_task_patch(db, id, patch)); });
}

CommandResult plan_delete_task(int64_t id, AppState& state) {
    return state.run_locked([&](plan::Connection& db) {
        plan::delete_task(db, id);
        // There is no record left to show, so success is answered as JSON null.
        return ordered_json(nullptr);
    });
}

CommandResult plan_toggle_timer(int64_t id, AppState& state) {
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::toggle_timer(db, id)); });
}

CommandResult plan_attach_file(int64_t id, const std::string& path, AppState& state) {
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::attach_file(db, id, path)); });
}

CommandResult plan_detach_file(int64_t id, int64_t file_id, AppState& state) {
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::detach_file(db, id, file_id)); });
}

CommandResult plan_add_comment(int64_t id, const std::string& body, AppState& state) {
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::add_comment(db, id, body)); });
}

CommandResult plan_list_notes(AppState& state) {
    return state.run_locked(
        [](plan::Connection& db) { return ordered_json(plan::list_open_notes(db)); });
}

// The note bodies answer the listing read after their write: a listing that fails takes the write
// back with it.
CommandResult plan_add_note(const std::string& body, AppState& state) {
    return state.run_locked([&](plan::Connection& db) {
        // The write lock spans both the insert and the listing, so the answer includes the new
        // note and the two succeed or fail together.
        return plan::with_write_lock(db, [&] {
            plan::add_note(db, body);
            return ordered_json(plan::list_open_notes(db));
        });
    });
}

CommandResult plan_finish_note(int64_t id, AppState& state) {
    return state.run_locked([&](plan::Connection& db) {
        // Same pairing as in plan_add_note: if the listing throws, the note is not left finished
        // while the page is told of an error.
        return plan::with_write_lock(db, [&] {
            plan::finish_note(db, id);
            return ordered_json(plan::list_open_notes(db));
        });
    });
}

CommandResult plan_note_to_task(int64_t id, AppState& state) {
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::note_to_task(db, id)); });
}

CommandResult plan_activity(const std::optional<int64_t>& limit, AppState& state) {
    // A missing limit becomes 50; 0 or a negative number becomes 1, and 9000 becomes 500. The
    // clamp runs before the lock is taken, so the query gets a limit from 1 to 500.
    const int64_t clamped =
        std::clamp<int64_t>(limit.value_or(ACTIVITY_DEFAULT_LIMIT), 1, ACTIVITY_MAX_LIMIT);
    return state.run_locked(
        [&](plan::Connection& db) { return ordered_json(plan::list_activity(db, clamped)); });
}

CommandResult plan_report(int64_t from, int64_t to, AppState& state) {
    return state.run_locked([&](plan::Connection& db) {
        // The clock is read once the lock is held, so time spent waiting for another command does
        // not make the report's "now" stale.
        return ordered_json(plan::build_report(db, from, to, now_seconds()));
    });
}

CommandResult save_text_file(const std::string& path, const std::string& contents) {
    // Gives refusals the same error text as run_locked does, but without the state: any other
    // exception goes to the caller and poisons no lock.
    return plan::answer_or_refusal<CommandResult>([&] {
        plan::replace_file_contents(path, contents);
        return CommandResult::success(nullptr);
    });
}

CommandResult plan_list_routines(AppState& state) {
    return state.run_locked(
        [](plan::Connection& db) { return ordered_json(plan::load_routines(db)); });
}

CommandResult plan_save_routine(const plan::Routine& routine, AppState& state) {
    // The saved routine stays when today's run fails: the answer is the run's error.
    return state.run_locked([&](plan::Connection& db) {
        // Saving comes first so that the run below works from the routine as just stored. The copy
        // kept here is what the page gets, so changes the run makes to the stored routine do not
        // show in it.
        const plan::Routine saved = plan::save_routine(db, routine);
        const LocalToday today = local_today();
        // Runs whatever is due today, not just the routine that was saved. If it throws, the copy
        // above is not returned.
        plan::run_due_routines(db, today.date, now_seconds());
        return ordered_json(saved);
    });
}

CommandResult plan_delete_routine(int64_t id, AppState& state) {
    return state.run_locked([&](plan::Connection& db) {
        plan::delete_routine(db, id);
        return ordered_json(nullptr);
    });
}

}  // namespace quillmark::app
