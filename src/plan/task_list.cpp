/*
 * Reads the listed tasks first, then hands out files and comments from one pass over each detail
 * table. Rows find their task through a map from id to its place in the vector. The SELECTs keep
 * task_id last so that the positional row readers still fit.
 */
#include "plan/task_list.hpp"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <unordered_map>

namespace quillmark::plan {

void load_details_together(SQLite::Database& db, std::vector<Task>& tasks) {
    SQLite::Statement files(db,
                            "SELECT id, path, name, added_at, task_id FROM task_files "
                            "ORDER BY task_id, added_at");
    SQLite::Statement comments(db,
                               "SELECT id, body, created_at, task_id FROM task_comments "
                               "ORDER BY task_id, created_at");
    // Points into the vector, which must not grow or be reordered while the map is in use.
    std::unordered_map<int64_t, Task*> by_id;
    by_id.reserve(tasks.size());
    for (Task& task : tasks) {
        task.files.clear();
        task.comments.clear();
        by_id.emplace(task.id, &task);
    }
    // Rows of tasks outside the list are passed over unread, as the per-task queries never see
    // them.
    const auto listed = [&by_id](SQLite::Statement& row, int task_column) -> Task* {
        const SQLite::Column task_id = row.getColumn(task_column);
        // Checked before converting, since getInt64 would turn a null into 0.
        if (task_id.getType() != SQLITE_INTEGER) return nullptr;
        const auto found = by_id.find(task_id.getInt64());
        return found == by_id.end() ? nullptr : found->second;
    };
    while (files.executeStep()) {
        // The lookup comes first, so files of unlisted tasks cost no stat call.
        if (Task* task = listed(files, 4)) task->files.push_back(read_task_file_row(files));
    }
    while (comments.executeStep()) {
        if (Task* task = listed(comments, 3))
            task->comments.push_back(read_task_comment_row(comments));
    }
}

std::vector<Task> load_task_list(SQLite::Database& db, int64_t cutoff) {
    std::vector<Task> tasks;
    {
        // With a cutoff of 1000, a task done at 1000 is listed and one done at 999 is not; a done
        // task without completed_at is left out too.
        SQLite::Statement query(db,
                                "SELECT * FROM tasks WHERE status != 'done' OR completed_at >= ?1 "
                                "ORDER BY sort_order ASC, id ASC");
        query.bind(1, cutoff);
        while (query.executeStep()) tasks.push_back(read_task_row(query));
    }
    load_details_together(db, tasks);
    return tasks;
}

}  // namespace quillmark::plan
