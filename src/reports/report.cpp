/*
 * Builds the period report from the database and writes it as JSON. build_report refuses an empty
 * period, then runs the queries for finished, added and overdue tasks and for tracked time, one
 * after another. Periods are half-open, so a task finished or created exactly at the end belongs
 * to the next period.
 */
#include "reports/report.hpp"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "common/error.hpp"
#include "plan/columns.hpp"
#include "plan/connection.hpp"
#include "plan/record_json.hpp"
#include "plan/row_readers.hpp"
#include "plan/tasks.hpp"

namespace quillmark::plan {
namespace {

// The two task queries of the report; `condition` is one of the fixed texts below, never input.
constexpr const char* DONE_IN_PERIOD =
    "completed_at >= ?1 AND completed_at < ?2 ORDER BY completed_at";
// MIN keeps a report on a period still running from listing tasks not yet due: with an end of 1000
// and now at 800, a task due at 900 is left out.
constexpr const char* OVERDUE_BEFORE =
    "status != 'done' AND due_at IS NOT NULL AND due_at < MIN(?1, ?2) ORDER BY due_at";

// Both values are bound whatever the condition, so each condition text has to use ?1 and ?2.
std::vector<Task> query_tasks_where(Connection& db, const char* condition, int64_t first,
                                    int64_t second, WithDetails details) {
    SQLite::Statement query(db, std::string("SELECT * FROM tasks WHERE ") + condition);
    query.bind(1, first);
    query.bind(2, second);
    const TaskColumns columns(query);
    std::vector<Task> tasks;
    while (query.executeStep()) tasks.push_back(read_task_row(query, columns));
    if (details == WithDetails::Yes) load_task_details(db, tasks);
    return tasks;
}

int64_t count_added(Connection& db, int64_t from, int64_t to) {
    SQLite::Statement query(
        db, "SELECT COUNT(*) FROM tasks WHERE created_at >= ?1 AND created_at < ?2");
    query.bind(1, from);
    query.bind(2, to);
    // COUNT without GROUP BY yields exactly one row, even when nothing matches.
    query.executeStep();
    return column_int(query, 0);
}

// Joins finished entries with timers still running, which end at `now` for this purpose. The left
// join keeps entries whose task is gone. The conditions pick stretches that overlap the period,
// not just those inside it.
std::vector<TimeSpan> tracked_spans(Connection& db, int64_t from, int64_t to, int64_t now) {
    SQLite::Statement query(
        db,
        "SELECT e.task_id, COALESCE(t.title, 'Deleted task'), COALESCE(t.project, ''), "
        "e.started_at, e.ended_at FROM time_entries e LEFT JOIN tasks t ON t.id = e.task_id "
        "WHERE e.ended_at > ?1 AND e.started_at < ?2 "
        "UNION ALL "
        "SELECT id, title, project, timer_started_at, ?3 FROM tasks "
        "WHERE timer_started_at IS NOT NULL AND ?3 > ?1 AND timer_started_at < ?2 "
        "ORDER BY 4");
    query.bind(1, from);
    query.bind(2, to);
    query.bind(3, now);
    std::vector<TimeSpan> spans;
    while (query.executeStep()) {
        TimeSpan span{column_int(query, 0), column_text(query, 1), column_text(query, 2),
                      column_int(query, 3), column_int(query, 4)};
        // Clipping to the period: with 100 to 200, an entry from 50 to 120 counts as 100 to 120.
        // Raising early starts to `from` leaves the order by start intact.
        span.start = std::max(span.start, from);
        span.end = std::min(span.end, to);
        // Drops a stretch that doesn't end after it starts, such as a timer whose start lies later
        // than `now`.
        if (span.end > span.start) spans.push_back(std::move(span));
    }
    return spans;
}

}  // namespace

Report build_report(Connection& db, int64_t from, int64_t to, int64_t now, WithDetails details) {
    if (from >= to) throw Error("The report period is empty.");
    // Stays alive until the return, so it spans all the queries below.
    const ReadScope reads(db);
    Report report;
    report.from = from;
    report.to = to;
    report.done = query_tasks_where(db, DONE_IN_PERIOD, from, to, details);
    report.added = count_added(db, from, to);
    report.overdue = query_tasks_where(db, OVERDUE_BEFORE, to, now, details);
    report.spans = tracked_spans(db, from, to, now);
    return report;
}

void to_json(nlohmann::ordered_json& out, const TimeSpan& span) {
    out = nlohmann::ordered_json::object();
    out["task_id"] = span.task_id;
    out["title"] = span.title;
    out["project"] = span.project;
    out["start"] = span.start;
    out["end"] = span.end;
}

void to_json(nlohmann::ordered_json& out, const Report& report) {
    out = nlohmann::ordered_json::object();
    out["from"] = report.from;
    out["to"] = report.to;
    out["done"] = report.done;
    out["added"] = report.added;
    out["spans"] = report.spans;
    out["overdue"] = report.overdue;
}

}  // namespace quillmark::plan
