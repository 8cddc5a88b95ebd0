#include "plan/timer.hpp"

#include <SQLiteCpp/Statement.h>

#include "common/clock.hpp"
#include "plan/tasks.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {

void stop_timer(Connection& db, const Task& task, int64_t now) {
    if (!task.timer_started_at) return;
    const int64_t start = *task.timer_started_at;
    // A start in the future (the clock was set back) counts as no time at all.
    const int64_t elapsed = elapsed_seconds(start, now);
    // Only the start that was read is stopped: when another connection stopped or restarted the
    // timer since, that stretch is theirs to count. The total holds at the largest integer
    // instead of overflowing, which would turn it into a real number.
    SQLite::Statement stop(db,
                           "UPDATE tasks SET tracked_seconds = CASE WHEN tracked_seconds > "
                           "9223372036854775807 - ?1 THEN 9223372036854775807 ELSE "
                           "tracked_seconds + ?1 END, timer_started_at = NULL "
                           "WHERE id = ?2 AND timer_started_at = ?3");
    stop.bind(1, static_cast<int64_t>(elapsed));
    stop.bind(2, static_cast<int64_t>(task.id));
    stop.bind(3, static_cast<int64_t>(start));
    if (stop.exec() == 0) return;
    if (start < now) {
        SQLite::Statement entry(
            db, "INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (?1, ?2, ?3)");
        entry.bind(1, static_cast<int64_t>(task.id));
        entry.bind(2, static_cast<int64_t>(start));
        entry.bind(3, static_cast<int64_t>(now));
        entry.exec();
    }
}

void start_timer(Connection& db, int64_t id, int64_t now) {
    SQLite::Statement start(db, "UPDATE tasks SET timer_started_at = ?1 WHERE id = ?2");
    start.bind(1, static_cast<int64_t>(now));
    start.bind(2, static_cast<int64_t>(id));
    start.exec();
}

Task toggle_timer(Connection& db, int64_t id) {
    // Decided and written under the write lock, with the time taken once the lock is held: a
    // toggle from another connection falls wholly before or after this one. A stop whose time
    // entry fails keeps the timer running, its time not yet counted.
    return with_write_lock(db, [&] {
        const Task loaded = load_task(db, id);
        const int64_t now = now_seconds();
        if (loaded.timer_started_at) {
            stop_timer(db, loaded, now);
        } else {
            start_timer(db, id, now);
        }
        return load_task(db, id);
    });
}

}  // namespace quillmark::plan
