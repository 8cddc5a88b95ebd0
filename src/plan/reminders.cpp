#include "plan/reminders.hpp"

#include <SQLiteCpp/Statement.h>

#include "plan/connection.hpp"
#include "plan/tasks.hpp"

namespace quillmark::plan {

std::vector<Task> due_reminders(SQLite::Database& db, int64_t now) {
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
            KeptStatement mark(db, "UPDATE tasks SET reminded_at = ?1 WHERE id = ?2");
            mark->bind(1, now);
            mark->bind(2, id);
            mark->exec();
        }
        due.push_back(load_task(db, id));
    }
    return due;
}

}  // namespace quillmark::plan
