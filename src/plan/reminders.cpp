#include "plan/reminders.hpp"

#include <SQLiteCpp/Statement.h>

#include "plan/columns.hpp"
#include "plan/connection.hpp"
#include "plan/tasks.hpp"

namespace quillmark::plan {

std::vector<Task> due_reminders(Connection& db, int64_t now) {
    std::vector<int64_t> ids;
    {
        // Served by the index of pending reminders: only reminders not yet raised on open tasks.
        KeptStatement query(db,
                            "SELECT id FROM tasks WHERE remind_at IS NOT NULL AND "
                            "remind_at <= ?1 AND reminded_at IS NULL AND status != 'done'");
        query->bind(1, now);
        while (query->executeStep()) ids.push_back(column_int(*query, 0));
    }
    std::vector<Task> due;
    for (const int64_t id : ids) {
        {
            // Marked only while still due: another process may have raised it, moved it, finished
            // the task or deleted it since the scan. Then the mark touches no row, and the task is
            // not handed out, nor its new reminder marked away.
            KeptStatement mark(db,
                               "UPDATE tasks SET reminded_at = ?1 WHERE id = ?2 AND remind_at IS "
                               "NOT NULL AND remind_at <= ?1 AND reminded_at IS NULL AND "
                               "status != 'done'");
            mark->bind(1, now);
            mark->bind(2, id);
            if (mark->exec() == 0) continue;
        }
        due.push_back(load_task(db, id));
    }
    return due;
}

}  // namespace quillmark::plan
