// Legacy calendar events become tasks due at their start, with a reminder ahead of it.
#include <SQLiteCpp/Statement.h>

#include <limits>

#include "legacy/legacy_dates.hpp"
#include "legacy/legacy_values.hpp"
#include "legacy/walk_context.hpp"
#include "plan/value_sets.hpp"

namespace quillmark::legacy {

namespace {

constexpr int64_t DAY = 86400;

// Start minus a number of minutes, held inside the 64-bit range for absurd minute counts.
int64_t minutes_before(int64_t start, int64_t minutes) {
    // A start of 1000 with 10 minutes gives 400. When either step overflows the minimum is
    // returned, which is never later than now, so the caller marks the reminder as already given.
    int64_t seconds = 0, at = 0;
    if (__builtin_mul_overflow(minutes, 60, &seconds) ||
        __builtin_sub_overflow(start, seconds, &at)) {
        return std::numeric_limits<int64_t>::min();
    }
    return at;
}

// EVENT_REMINDER_RULE, first half: when the reminder falls.
int64_t remind_at(const nlohmann::json& event, int64_t start, bool major) {
    // The key's presence decides, not its value: a null or unreadable number puts the reminder at
    // the start itself rather than at the default lead.
    if (event.contains("reminderMinutes")) {
        const auto minutes = get_number(event, "reminderMinutes");
        return minutes ? minutes_before(start, *minutes) : start;
    }
    // Without the key, a major event is reminded a day ahead and any other 75 minutes ahead (4500
    // seconds).
    return major ? start - DAY : start - 4500;
}

// LEGACY_BUCKET_MAP for events: by how far ahead the start lies, counted in seconds from now.
plan::Bucket event_bucket(int64_t start, int64_t now) {
    // A start already past gives a negative distance and lands in Today. The bounds are exclusive:
    // exactly 86400 seconds ahead is ThisWeek, exactly 604800 is NextWeek.
    const int64_t ahead = start - now;
    if (ahead < DAY) return plan::Bucket::Today;
    if (ahead < 7 * DAY) return plan::Bucket::ThisWeek;
    if (ahead < 14 * DAY) return plan::Bucket::NextWeek;
    return plan::Bucket::Backlog;
}

}  // namespace

void import_legacy_event(WalkContext& walk, const nlohmann::json& event) {
    // A blank id is not refused: the first such event takes the bare prefix.
    const std::string external_id = external_id_of(event);
    const auto start = parse_timestamp(get_text(event, "startsAt"));
    if (!start || external_id_exists(walk.db, ImportedTable::Tasks, external_id)) {
        ++walk.summary.skipped;
        return;
    }
    // Without a readable end the event counts as ending when it starts, which decides below
    // whether it is done.
    const int64_t end = parse_timestamp(get_text(event, "endsAt")).value_or(*start);
    const bool major = get_text(event, "type") == "major";
    const int64_t reminder = remind_at(event, *start, major);
    std::optional<int64_t> reminded_at;
    // A reminder that was already sent, or whose time has come by the import, is stored as given
    // at the import time.
    if (!get_text(event, "notificationSentAt").empty() || reminder <= walk.now) {
        reminded_at = walk.now;
    }

    const std::string first_line =
        std::string(major ? "Deadline" : "Meeting") + " at " + event_start_text(*start);
    const std::string location = get_text(event, "location");
    const std::string where = location.empty() ? std::string() : "Where: " + location;
    const std::string notes =
        join_texts(collect_note_parts({first_line, where, get_text(event, "notes")}), "\n\n");

    const int64_t created_at = parse_timestamp(get_text(event, "createdAt")).value_or(walk.now);
    const int64_t updated_at = parse_timestamp(get_text(event, "updatedAt")).value_or(created_at);
    // Raised only after the skip test, so a skipped event takes up no position.
    walk.sort_order += 1.0;
    const std::string title_text = get_text(event, "title");
    // Strictly before now: an event ending at this very second is still to do.
    const bool done = end < walk.now;

    SQLite::Statement insert(
        walk.db,
        "INSERT INTO tasks (title, notes, status, priority, bucket, project, due_at, remind_at,\n"
        "                   reminded_at, sort_order, created_at, updated_at, completed_at, "
        "external_id)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    insert.bind(1, title_text.empty() ? std::string("Untitled event") : title_text);
    insert.bind(2, notes);
    using plan::to_text;
    insert.bind(3, std::string(to_text(done ? plan::TaskStatus::Done : plan::TaskStatus::Todo)));
    insert.bind(4, std::string(to_text(major ? plan::Priority::High : plan::Priority::Normal)));
    insert.bind(5, std::string(to_text(event_bucket(*start, walk.now))));
    insert.bind(6, *start);
    insert.bind(7, reminder);
    bind_optional(insert, 8, reminded_at);
    insert.bind(9, walk.sort_order);
    insert.bind(10, created_at);
    insert.bind(11, updated_at);
    // A finished event is completed at its end, not at the import time; an unfinished one has no
    // completion time.
    bind_optional(insert, 12, done ? std::optional<int64_t>(end) : std::nullopt);
    insert.bind(13, external_id);
    insert.exec();
    ++walk.summary.events;
}

}  // namespace quillmark::legacy
