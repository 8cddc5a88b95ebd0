// The note, routine and time-report tools.
#include "common/calendar.hpp"
#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "mcp/local_dates.hpp"
#include "mcp/routine_rows.hpp"
#include "mcp/rows.hpp"
#include "mcp/tool_bodies.hpp"
#include "mcp/tools.hpp"
#include "plan/quick_notes.hpp"
#include "reports/report.hpp"
#include "routines/routines.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

// A required day argument: missing or not a text gives `missing`; a text must name a local day.
int64_t day_arg(const json& args, const char* key, const char* missing) {
    const auto text = get_string_arg(args, key);
    if (!text) throw Error(missing);
    return parse_local_date(*text);
}

}  // namespace

json list_notes_tool(plan::Connection& db, const json&) {
    return {{"notes", collect_note_rows(plan::list_open_notes(db))}};
}

json add_note_tool(plan::Connection& db, const json& args) {
    const auto body = get_string_arg(args, "body");
    const std::string trimmed = body ? trim(*body) : std::string();
    if (trimmed.empty()) throw Error("Write the note in body.");
    // Same statement as the page's note, and no activity sentence either; the blank check above
    // gives the protocol's own wording first.
    plan::add_note(db, trimmed);
    return {{"added", trimmed}};
}

json list_routines_tool(plan::Connection& db, const json&) {
    return {{"routines", collect_routine_rows(plan::load_routines(db))}};
}

json render_minutes_map(const std::map<std::string, int64_t>& seconds) {
    json minutes = json::object();
    for (auto& [key, value] : seconds) minutes[key] = value / 60;
    return minutes;
}

json time_report_tool(plan::Connection& db, const json& args) {
    const int64_t from_midnight = day_arg(args, "from_date", "from_date is needed.");
    const int64_t to_midnight = day_arg(args, "to_date", "to_date is needed.");
    // Local midnights keep the order of their days, so comparing them compares the days.
    if (to_midnight < from_midnight) {
        throw Error("to_date must be on or after from_date.");
    }
    const int64_t start = from_midnight;
    const int64_t end = to_midnight + SECONDS_PER_DAY;
    // Its rows show neither files nor updates, so neither is read.
    const plan::Report report =
        plan::build_report(db, start, end, now_seconds(), plan::WithDetails::No);

    std::map<std::string, int64_t> by_project, by_day;
    int64_t total = 0;
    for (const auto& span : report.spans) {
        const int64_t seconds = span.end - span.start;
        by_project[span.project.empty() ? "No project" : span.project] += seconds;
        by_day[format_local_date(span.start)] += seconds;
        total += seconds;
    }
    return {
        {"done", render_task_rows(report.done)},
        {"from_date", format_local_date(start)},
        {"overdue", render_task_rows(report.overdue)},
        {"tasks_added", report.added},
        {"to_date", format_local_date(end - 1)},
        {"tracked_minutes_by_day", render_minutes_map(by_day)},
        {"tracked_minutes_by_project", render_minutes_map(by_project)},
        {"tracked_minutes_total", total / 60},
    };
}

}  // namespace quillmark::mcp
