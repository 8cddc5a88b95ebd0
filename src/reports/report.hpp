#pragma once
// The period report: what a half-open stretch of time [from, to) held.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "plan/connection.hpp"
#include "plan/records.hpp"
#include "plan/tasks.hpp"

namespace quillmark::plan {

// One stretch of tracked time, clipped to the report's period (end > start).
struct TimeSpan {
    int64_t task_id = 0;
    std::string title;  // "Deleted task" when no task has the id
    std::string project;
    int64_t start = 0;
    int64_t end = 0;
};

struct Report {
    int64_t from = 0;
    int64_t to = 0;
    std::vector<Task> done;       // completed in the period, by completed_at
    int64_t added = 0;            // created in the period
    std::vector<TimeSpan> spans;  // time entries and running timers, by start
    std::vector<Task> overdue;    // not done, due before min(to, now), by due_at
};

// "The report period is empty." when from >= to; otherwise the report, with running timers counted
// up to `now`. Its done and overdue tasks carry their files and comments only when the caller
// shows them.
Report build_report(Connection& db, int64_t from, int64_t to, int64_t now,
                    WithDetails details = WithDetails::Yes);

void to_json(nlohmann::ordered_json& out, const TimeSpan& span);
void to_json(nlohmann::ordered_json& out, const Report& report);

}  // namespace quillmark::plan
