// The seven task tools: thin readers of their arguments over the plan store's task operations.
#include <limits>

#include "common/calendar.hpp"
#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/json_int64.hpp"
#include "mcp/listing.hpp"
#include "mcp/local_dates.hpp"
#include "mcp/rows.hpp"
#include "mcp/task_fields.hpp"
#include "mcp/tool_bodies.hpp"
#include "mcp/tools.hpp"
#include "plan/task_files.hpp"
#include "plan/tasks.hpp"
#include "plan/timer.hpp"
#include "plan/value_sets.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

// "include_done_days": an integer of at least 1, else 0.
int64_t done_day_count(const json& args) {
    const auto it = args.find("include_done_days");
    if (it == args.end()) return 0;
    const auto days = as_int64(*it);
    return days && *days >= 1 ? *days : 0;
}

// The earliest completion instant still listed; a day count reaching past the 64-bit range lists
// every finished task.
int64_t done_cutoff(int64_t now, int64_t days) {
    if (days == 0) return std::numeric_limits<int64_t>::max();
    int64_t span = 0, cutoff = 0;
    if (__builtin_mul_overflow(days, SECONDS_PER_DAY, &span) ||
        __builtin_sub_overflow(now, span, &cutoff)) {
        return std::numeric_limits<int64_t>::min();
    }
    return cutoff;
}

}  // namespace

WrittenAnswer list_tasks_tool(plan::Connection& db, const json& args) {
    const int64_t now = now_seconds();
    // Its rows show neither files nor updates, so neither is read.
    return write_task_list(db, done_cutoff(now, done_day_count(args)), args,
                           format_local_date(now));
}

json get_task_tool(plan::Connection& db, const json& args) {
    return task_to_json(plan::load_task(db, get_task_id(args)), true);
}

json create_task_tool(plan::Connection& db, const json& args) {
    const auto title = get_string_arg(args, "title");
    if (!title) throw Error("A title is needed.");
    // The task's own checks of title and bucket come before the other fields are read, so the
    // refusals keep that order.
    plan::NewTask task =
        plan::new_task(*title, get_string_arg(args, "bucket"), get_string_arg(args, "project"));
    const plan::TaskPatch fields = parse_task_fields(args);
    // The other fields count only when one of these is given: a status alone is not applied.
    if (fields.notes || fields.priority || fields.estimate_minutes || fields.due_at ||
        fields.remind_at) {
        task.fields = fields;
    }
    return task_to_json(plan::create_task(db, task), false);
}

json update_task_tool(plan::Connection& db, const json& args) {
    const int64_t id = get_task_id(args);
    const plan::TaskPatch patch = parse_task_fields(args);
    return task_to_json(plan::apply_task_patch(db, id, patch), false);
}

json complete_task_tool(plan::Connection& db, const json& args) {
    plan::TaskPatch patch;
    patch.status = std::string(plan::to_text(plan::TaskStatus::Done));
    return task_to_json(plan::apply_task_patch(db, get_task_id(args), patch), false);
}

json add_task_update_tool(plan::Connection& db, const json& args) {
    const auto body = get_string_arg(args, "body");
    if (!body) throw Error("Write the update in body.");
    return task_to_json(plan::add_comment(db, get_task_id(args), *body), true);
}

json start_or_stop_timer_tool(plan::Connection& db, const json& args) {
    return task_to_json(plan::toggle_timer(db, get_task_id(args)), false);
}

}  // namespace quillmark::mcp
