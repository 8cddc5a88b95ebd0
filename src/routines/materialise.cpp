#include "routines/materialise.hpp"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <optional>
#include <string>

#include "plan/connection.hpp"
#include "plan/tasks.hpp"
#include "plan/value_sets.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {
namespace {

// The routine as stored right now, or nothing when it was deleted meanwhile.
std::optional<Routine> reload_routine(Connection& db, int64_t id) {
    KeptStatement query(db, "SELECT * FROM routines WHERE id = ?1");
    query->bind(1, id);
    if (!query->executeStep()) return std::nullopt;
    return read_routine_row(*query);
}

std::optional<int64_t> open_task_of(Connection& db, int64_t routine_id) {
    // The routine's tasks come from the index on routine_id, newest first.
    KeptStatement query(db,
                        "SELECT id FROM tasks WHERE routine_id = ?1 AND status != 'done' "
                        "ORDER BY id DESC LIMIT 1");
    query->bind(1, routine_id);
    if (!query->executeStep()) return std::nullopt;
    return query->getColumn(0).getInt64();
}

int64_t make_task_for(Connection& db, const Routine& routine) {
    const int64_t task_id =
        insert_task(db, routine.title, std::string(to_text(Bucket::Today)), routine.project).id;
    KeptStatement link(db,
                       "UPDATE tasks SET routine_id = ?1, priority = ?2, estimate_minutes = ?3 "
                       "WHERE id = ?4");
    link->bind(1, *routine.id);
    link->bind(2, routine.priority);
    if (routine.estimate_minutes) {
        link->bind(3, *routine.estimate_minutes);
    } else {
        link->bind(3);
    }
    link->bind(4, task_id);
    link->exec();
    return task_id;
}

// The day's reminder: the chosen minute as local wall-clock time on that date, so a day whose
// clocks change before it still reminds at the time the user picked; a minute the clocks skip
// reminds the jump's length later.
std::optional<int64_t> reminder_of(const Routine& routine, const LocalDate& today, int64_t now) {
    if (!routine.remind_minute) return std::nullopt;
    const int64_t minute = *routine.remind_minute;
    const auto at =
        local_instant({today, static_cast<int>(minute / 60), static_cast<int>(minute % 60), 0},
                      SkippedTime::PushedPastJump);
    if (!at || *at <= now) return std::nullopt;
    return at;
}

// Takes one routine up under the write lock, checking first that no other connection ran it today
// since the caller listed it; a failure keeps nothing of this routine's run. Inside a caller's
// transaction (the save command) it joins that one. Answers whether it was materialised.
bool materialise(Connection& db, int64_t routine_id, const LocalDate& today,
                 const std::string& today_text, int64_t now) {
    return with_write_lock(db, [&] {
        const std::optional<Routine> routine = reload_routine(db, routine_id);
        if (!routine || !is_routine_due(*routine, weekday_of(today), today_text)) return false;

        const std::optional<int64_t> reminder = reminder_of(*routine, today, now);
        const std::optional<int64_t> open_task = open_task_of(db, routine_id);
        const int64_t target = open_task ? *open_task : make_task_for(db, *routine);
        {
            KeptStatement bring(
                db,
                "UPDATE tasks SET bucket = 'today', remind_at = COALESCE(?1, remind_at), "
                "reminded_at = CASE WHEN ?1 IS NULL THEN reminded_at ELSE NULL END "
                "WHERE id = ?2");
            if (reminder) {
                bring->bind(1, *reminder);
            } else {
                bring->bind(1);
            }
            bring->bind(2, target);
            bring->exec();
        }
        {
            KeptStatement record(db, "UPDATE routines SET last_run_on = ?1 WHERE id = ?2");
            record->bind(1, today_text);
            record->bind(2, routine_id);
            record->exec();
        }
        return true;
    });
}

}  // namespace

bool is_routine_due(const Routine& routine, int weekday, std::string_view today_text) {
    if (!routine.active) return false;
    if (std::find(routine.days.begin(), routine.days.end(), weekday) == routine.days.end()) {
        return false;
    }
    return !routine.last_run_on || *routine.last_run_on != today_text;
}

int64_t run_due_routines(Connection& db, const LocalDate& today, int64_t now) {
    const std::string today_text = date_text(today);
    const int weekday = weekday_of(today);
    int64_t count = 0;
    for (const Routine& routine : load_routines(db)) {
        if (!routine.id || !is_routine_due(routine, weekday, today_text)) continue;
        if (materialise(db, *routine.id, today, today_text, now)) ++count;
    }
    return count;
}

}  // namespace quillmark::plan
