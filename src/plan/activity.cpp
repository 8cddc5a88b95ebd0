/*
 * Keeps the plan's activity log and words its entries. The sentence functions only build text; an
 * entry exists once a caller hands its summary to log_activity, which inserts it and then trims
 * the oldest. Both statements join a transaction the caller has open; without one, each commits by
 * itself.
 */
#include "plan/activity.hpp"

#include <SQLiteCpp/Statement.h>

#include "common/clock.hpp"
#include "plan/connection.hpp"
#include "plan/row_readers.hpp"

namespace quillmark::plan {

namespace {
// Typographic quotes around titles: U+201C before, U+201D after.
std::string quoted(std::string_view title) {
    return "\u201C" + std::string(title) + "\u201D";
}
}  // namespace

void log_activity(Connection& db, std::optional<int64_t> task_id, std::string_view summary) {
    KeptStatement insert(db,
                         "INSERT INTO plan_activity (at, task_id, summary) VALUES (?1, ?2, ?3)");
    insert->bind(1, static_cast<int64_t>(now_seconds()));
    if (task_id) {
        insert->bind(2, static_cast<int64_t>(*task_id));
    } else {
        // Binding without a value stores NULL, for an entry that belongs to no task.
        insert->bind(2);
    }
    insert->bind(3, std::string(summary));
    insert->exec();
    // The inner query yields the id of the entry just past the kept ones; no row keeps everything.
    KeptStatement prune(db,
                        "DELETE FROM plan_activity WHERE id <= (SELECT id FROM plan_activity "
                        "ORDER BY id DESC LIMIT 1 OFFSET ?1)");
    // With ids 1 to 2001, skipping 2000 from the newest lands on id 1, which is deleted. With 2000
    // entries or fewer the inner query gives NULL, the comparison is never true and nothing goes.
    prune->bind(1, ACTIVITY_KEEP);
    prune->exec();
}

std::vector<ActivityEntry> list_activity(Connection& db, int64_t limit) {
    SQLite::Statement query(
        db, "SELECT id, at, task_id, summary FROM plan_activity ORDER BY id DESC LIMIT ?1");
    // SQLite reads a negative LIMIT as no limit at all, which is why the caller has to clamp it.
    query.bind(1, static_cast<int64_t>(limit));
    std::vector<ActivityEntry> entries;
    while (query.executeStep()) entries.push_back(read_activity_row(query));
    return entries;
}

std::string added_sentence(std::string_view title) {
    return "Added " + quoted(title);
}

// Only the title gets quotes; the label is inserted as given.
std::string moved_sentence(std::string_view title, std::string_view label) {
    return "Moved " + quoted(title) + " to " + std::string(label);
}

std::string attached_sentence(std::string_view name) {
    return "Attached " + std::string(name);
}

std::string deleted_sentence(std::string_view title) {
    return "Deleted " + quoted(title);
}

std::string routine_added_sentence(std::string_view title) {
    return "Added the routine " + quoted(title);
}

// All four counts share one type, so a swapped pair would compile unnoticed. Zero counts are still
// named, as in "3 tasks, 2 events, 0 notes and 4 routines".
std::string import_sentence(int64_t tasks, int64_t events, int64_t notes, int64_t routines) {
    return "Brought in " + std::to_string(tasks) + " tasks, " + std::to_string(events) +
           " events, " + std::to_string(notes) + " notes and " + std::to_string(routines) +
           " routines from Quillmark";
}

}  // namespace quillmark::plan
