// Legacy tasks become task rows, with their running timer, due time, estimate and tracked time.
#include <SQLiteCpp/Statement.h>

#include <limits>

#include "common/text.hpp"
#include "legacy/legacy_dates.hpp"
#include "legacy/legacy_values.hpp"
#include "legacy/walk_context.hpp"
#include "plan/value_sets.hpp"

namespace quillmark::legacy {

namespace {

constexpr size_t LEGACY_TITLE_MAX_CHARS = 300;

// The two flags steer the import: done gives the row a completion time, in_progress lets it keep a
// running timer. At most one of them is set.
struct StatusReading {
    plan::TaskStatus status;
    bool done;
    bool in_progress;
};

// LEGACY_STATUS_MAP: exact letter case; anything else is to do.
StatusReading read_status(std::string_view text) {
    using plan::TaskStatus;
    if (text == "Done" || text == "Closed") return {TaskStatus::Done, true, false};
    if (text == "Waiting" || text == "Waiting/Blocked") return {TaskStatus::Waiting, false, false};
    if (text == "In Progress") return {TaskStatus::InProgress, false, true};
    return {TaskStatus::Todo, false, false};
}

// LEGACY_PRIORITY_MAP.
plan::Priority read_priority(std::string_view text) {
    // P2, a missing priority and any other text are all Normal.
    if (text == "P1") return plan::Priority::High;
    if (text == "P3") return plan::Priority::Low;
    return plan::Priority::Normal;
}

// LEGACY_BUCKET_MAP for tasks.
plan::Bucket read_bucket(std::string_view text) {
    if (text == "today") return plan::Bucket::Today;
    if (text == "this-week") return plan::Bucket::ThisWeek;
    if (text == "next-week") return plan::Bucket::NextWeek;
    return plan::Bucket::Backlog;
}

// Notes come first, then the next step and the owner. An absent field gives an empty part rather
// than a bare label; "responsiblePerson" is read when "owner" is blank.
std::string task_notes(const nlohmann::json& task) {
    const std::string notes = get_text(task, "notes");
    const std::string next_step = get_text(task, "nextStep");
    const std::string owner = first_non_blank(task, {"owner", "responsiblePerson"});
    const std::string next_part = next_step.empty() ? std::string() : "Next step: " + next_step;
    const std::string owner_part = owner.empty() ? std::string() : "Owner: " + owner;
    return join_texts(collect_note_parts({notes, next_part, owner_part}), "\n\n");
}

// The start of the first work session without an end; later open sessions are not consulted.
std::optional<int64_t> open_session_start(const nlohmann::json& task) {
    for (const auto* session : get_array(task, "workSessions")) {
        // Either end key closes a session. The first open one settles the answer, so if its start
        // cannot be read the result is none.
        if (!get_text(*session, "endedAt").empty() || !get_text(*session, "end").empty()) continue;
        return parse_timestamp(first_non_blank(*session, {"startedAt", "start"}));
    }
    return std::nullopt;
}

std::optional<int64_t> estimate_minutes(const nlohmann::json& task) {
    // A present "estimateMinutes", even null, hides "estimatedMinutes".
    const char* key = task.contains("estimateMinutes") ? "estimateMinutes" : "estimatedMinutes";
    // With "estimateMinutes" null and "estimatedMinutes" 30, the 30 is not used.
    return at_least_one(get_number(task, key));
}

int64_t tracked_seconds(const nlohmann::json& task) {
    // A missing count is 0; 90 minutes become 5400 seconds.
    const int64_t minutes = get_number(task, "actualMinutes").value_or(0);
    // Saturates instead of overflowing for absurdly large legacy values.
    if (minutes > std::numeric_limits<int64_t>::max() / 60) {
        return std::numeric_limits<int64_t>::max();
    }
    return minutes * 60;
}

}  // namespace

// Answers the new row's id and creation time for the caller to go on with, or none when there is
// no external id to insert under. Unlike the dump, event and routine importers, it raises no
// summary count for the inserted row itself.
std::optional<InsertedTask> import_legacy_task(WalkContext& walk, const nlohmann::json& task) {
    const auto external_id = new_external_id(walk, task, ImportedTable::Tasks);
    if (!external_id) return std::nullopt;

    const int64_t created_at = parse_timestamp(get_text(task, "createdAt")).value_or(walk.now);
    const int64_t updated_at = parse_timestamp(get_text(task, "updatedAt")).value_or(created_at);
    const StatusReading status = read_status(get_text(task, "status"));
    std::optional<int64_t> completed_at;
    if (status.done) {
        // The fallback runs from completedAt to updatedAt to createdAt to now, so a done task
        // always has a completion time.
        completed_at = parse_timestamp(get_text(task, "completedAt")).value_or(updated_at);
    }
    const std::string notes = task_notes(task);
    // The first filled key is final: a "dueDate" that does not read as a date gives no due time,
    // and "deadline" is not tried.
    const std::optional<int64_t> due_at =
        legacy_due_instant(first_non_blank(task, {"dueDate", "deadline"}));
    const std::optional<int64_t> estimate = estimate_minutes(task);
    // An open session left on a task in any other status starts no timer.
    const std::optional<int64_t> timer_started_at =
        status.in_progress ? open_session_start(task) : std::nullopt;
    const std::string title_text = first_non_blank(task, {"title", "action"});
    const std::string title = title_text.empty()
                                  ? std::string("Untitled task")
                                  : quillmark::take_chars(title_text, LEGACY_TITLE_MAX_CHARS);
    // Raised after the id test, so a skipped task leaves no gap.
    walk.sort_order += 1.0;

    SQLite::Statement insert(
        walk.db,
        "INSERT INTO tasks (title, notes, status, priority, bucket, project, estimate_minutes, "
        "tracked_seconds,\n"
        "               timer_started_at, due_at, sort_order, created_at, updated_at, "
        "completed_at, "
        "external_id)\n"
        "             VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    insert.bind(1, title);
    insert.bind(2, notes);
    insert.bind(3, std::string(plan::to_text(status.status)));
    insert.bind(4, std::string(plan::to_text(read_priority(get_text(task, "priority")))));
    // The keys are tried in this order, and the first filled one decides even when its text is
    // unknown and means Backlog.
    insert.bind(5, std::string(plan::to_text(
                       read_bucket(first_non_blank(task, {"sprintBucket", "sprint", "bucket"})))));
    bind_optional(insert, 6, estimate);
    insert.bind(7, tracked_seconds(task));
    bind_optional(insert, 8, timer_started_at);
    bind_optional(insert, 9, due_at);
    insert.bind(10, walk.sort_order);
    insert.bind(11, created_at);
    insert.bind(12, updated_at);
    bind_optional(insert, 13, completed_at);
    insert.bind(14, *external_id);
    insert.exec();
    // The row id is read at once, since the next insert on this connection would replace it.
    return InsertedTask{walk.db.getLastInsertRowid(), created_at};
}

}  // namespace quillmark::legacy
