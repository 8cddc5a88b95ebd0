#include "plan/tasks.hpp"

#include <SQLiteCpp/Statement.h>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "plan/activity.hpp"
#include "plan/connection.hpp"
#include "plan/database.hpp"
#include "plan/row_readers.hpp"
#include "plan/timer.hpp"
#include "plan/value_sets.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {

namespace {

constexpr const char* kNoTask = "That task no longer exists.";
constexpr const char* kNoTitle = "Give the task a name.";

void bind_clearable(SQLite::Statement& statement, int index, const Cleared& value) {
    if (value) {
        statement.bind(index, static_cast<int64_t>(*value));
    } else {
        statement.bind(index);
    }
}

// Runs one "UPDATE tasks SET ... = ?1 WHERE id = ?2" with a text value.
void update_text(Connection& db, const char* sql, const std::string& value, int64_t id) {
    KeptStatement update(db, sql);
    update->bind(1, value);
    update->bind(2, static_cast<int64_t>(id));
    update->exec();
}

void update_clearable(Connection& db, const char* sql, const Cleared& value, int64_t id) {
    KeptStatement update(db, sql);
    bind_clearable(*update, 1, value);
    update->bind(2, static_cast<int64_t>(id));
    update->exec();
}

void apply_status(Connection& db, const Task& loaded, const std::string& value, int64_t now) {
    const TaskStatus next = parse_status(value);
    if (value == loaded.status) return;
    if (loaded.status == to_text(TaskStatus::InProgress)) stop_timer(db, loaded, now);
    // A timer already running (started with the toggle) keeps its start, so the time since then
    // is still counted when it stops.
    if (next == TaskStatus::InProgress && !loaded.timer_started_at) start_timer(db, loaded.id, now);
    SQLite::Statement update(db, "UPDATE tasks SET status = ?1, completed_at = ?2 WHERE id = ?3");
    update.bind(1, value);
    bind_clearable(update, 2, next == TaskStatus::Done ? Cleared(now) : std::nullopt);
    update.bind(3, static_cast<int64_t>(loaded.id));
    update.exec();
    log_activity(db, loaded.id, moved_sentence(loaded.title, status_label(next)));
}

}  // namespace

Task load_task(Connection& db, int64_t id) {
    const ReadScope reads(db);
    Task task;
    {
        KeptStatement query(db, "SELECT * FROM tasks WHERE id = ?1");
        query->bind(1, static_cast<int64_t>(id));
        if (!query->executeStep()) throw Error(kNoTask);
        task = read_task_row(*query, TaskColumns(*query));
    }
    DetailReader(db).load(task);
    return task;
}

std::vector<Task> load_tasks(Connection& db, int64_t cutoff) {
    const ReadScope reads(db);  // the tasks and their details from one state of the file
    std::vector<Task> tasks;
    scan_tasks(db, cutoff, [&](Task& task) { tasks.push_back(std::move(task)); });
    load_task_details(db, tasks);
    return tasks;
}

void scan_tasks(Connection& db, int64_t cutoff, const std::function<void(Task&)>& visit) {
    const ReadScope reads(db);
    KeptStatement query(db,
                        "SELECT * FROM tasks WHERE status != 'done' OR completed_at >= ?1 "
                        "ORDER BY sort_order ASC, id ASC");
    query->bind(1, static_cast<int64_t>(cutoff));
    const TaskColumns columns(*query);
    while (query->executeStep()) {
        Task task = read_task_row(*query, columns);
        visit(task);
    }
}

DetailReader::DetailReader(Connection& db)
    : files_(db,
             "SELECT id, path, name, added_at FROM task_files WHERE task_id = ?1 ORDER BY "
             "added_at"),
      comments_(db,
                "SELECT id, body, created_at FROM task_comments WHERE task_id = ?1 ORDER BY "
                "created_at") {}

void DetailReader::load(Task& task) {
    task.files.clear();
    files_->reset();
    files_->bind(1, static_cast<int64_t>(task.id));
    while (files_->executeStep()) task.files.push_back(read_task_file_row(*files_));
    task.comments.clear();
    comments_->reset();
    comments_->bind(1, static_cast<int64_t>(task.id));
    while (comments_->executeStep()) task.comments.push_back(read_task_comment_row(*comments_));
}

void load_task_details(Connection& db, std::vector<Task>& tasks) {
    DetailReader details(db);
    for (Task& task : tasks) details.load(task);
}

NewTask new_task(std::string_view title, const std::optional<std::string>& bucket,
                 const std::optional<std::string>& project) {
    NewTask task;
    task.title = trim(title);
    if (task.title.empty()) throw Error(kNoTitle);
    task.bucket = bucket.value_or(std::string(to_text(Bucket::Today)));
    parse_bucket(task.bucket);
    task.project = trim(project.value_or(""));
    return task;
}

Task create_task(Connection& db, const NewTask& task) {
    const TaskPatch& fields = task.fields;
    if (fields.priority) parse_priority(*fields.priority);
    const TaskStatus status = fields.status ? parse_status(*fields.status) : TaskStatus::Todo;
    // The place at the end is read inside the insert, under the write lock: two connections adding
    // at once do not both take it. The task, its sentences and its read-back stand or fall
    // together.
    return with_write_lock(db, [&] {
        const int64_t now = now_seconds();
        const auto now_if = [&](bool when) { return when ? Cleared(now) : std::nullopt; };
        {
            // The place is read from the end of the sort-order index, not by a scan of every task.
            KeptStatement insert(
                db,
                "INSERT INTO tasks (title, notes, status, priority, bucket, project, "
                "estimate_minutes, timer_started_at, due_at, completed_at, remind_at, sort_order, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                "(SELECT COALESCE(MAX(sort_order), 0) + 1 FROM tasks), ?12, ?12)");
            insert->bind(1, task.title);
            insert->bind(2, fields.notes.value_or(""));
            insert->bind(3, std::string(to_text(status)));
            insert->bind(4, fields.priority.value_or(std::string(to_text(Priority::Normal))));
            insert->bind(5, task.bucket);
            insert->bind(6, task.project);
            bind_clearable(*insert, 7, fields.estimate_minutes.value_or(std::nullopt));
            bind_clearable(*insert, 8, now_if(status == TaskStatus::InProgress));
            bind_clearable(*insert, 9, fields.due_at.value_or(std::nullopt));
            bind_clearable(*insert, 10, now_if(status == TaskStatus::Done));
            bind_clearable(*insert, 11, fields.remind_at.value_or(std::nullopt));
            insert->bind(12, static_cast<int64_t>(now));
            insert->exec();
        }
        const int64_t id = db.getLastInsertRowid();
        log_activity(db, id, added_sentence(task.title));
        if (status != TaskStatus::Todo) {
            log_activity(db, id, moved_sentence(task.title, status_label(status)));
        }
        return load_task(db, id);
    });
}

Task insert_task(Connection& db, std::string_view title, const std::optional<std::string>& bucket,
                 const std::optional<std::string>& project) {
    return create_task(db, new_task(title, bucket, project));
}

namespace {

void write_patch(Connection& db, int64_t id, const TaskPatch& patch) {
    const Task loaded = load_task(db, id);
    const int64_t now = now_seconds();
    if (patch.title) {
        const std::string clean_title = trim(*patch.title);
        if (clean_title.empty()) throw Error(kNoTitle);
        update_text(db, "UPDATE tasks SET title = ?1 WHERE id = ?2", clean_title, id);
    }
    if (patch.notes) update_text(db, "UPDATE tasks SET notes = ?1 WHERE id = ?2", *patch.notes, id);
    if (patch.priority) {
        parse_priority(*patch.priority);
        update_text(db, "UPDATE tasks SET priority = ?1 WHERE id = ?2", *patch.priority, id);
    }
    if (patch.bucket) {
        parse_bucket(*patch.bucket);
        update_text(db, "UPDATE tasks SET bucket = ?1 WHERE id = ?2", *patch.bucket, id);
    }
    if (patch.project) {
        update_text(db, "UPDATE tasks SET project = ?1 WHERE id = ?2", trim(*patch.project), id);
    }
    if (patch.estimate_minutes) {
        update_clearable(db, "UPDATE tasks SET estimate_minutes = ?1 WHERE id = ?2",
                         *patch.estimate_minutes, id);
    }
    if (patch.due_at) {
        update_clearable(db, "UPDATE tasks SET due_at = ?1 WHERE id = ?2", *patch.due_at, id);
    }
    if (patch.remind_at) {
        // Clearing reminded_at lets the reminder be raised again, also for the same instant.
        update_clearable(db, "UPDATE tasks SET remind_at = ?1, reminded_at = NULL WHERE id = ?2",
                         *patch.remind_at, id);
    }
    if (patch.sort_order) {
        KeptStatement update(db, "UPDATE tasks SET sort_order = ?1 WHERE id = ?2");
        update->bind(1, *patch.sort_order);
        update->bind(2, static_cast<int64_t>(id));
        update->exec();
    }
    if (patch.status) apply_status(db, loaded, *patch.status, now);
    KeptStatement touch(db, "UPDATE tasks SET updated_at = ?1 WHERE id = ?2");
    touch->bind(1, static_cast<int64_t>(now));
    touch->bind(2, static_cast<int64_t>(id));
    touch->exec();
}

}  // namespace

Task apply_task_patch(Connection& db, int64_t id, const TaskPatch& patch) {
    // Read and written under the write lock, with the patch's instant taken once the lock is held:
    // a timer that another connection toggles meanwhile is neither stopped twice nor restarted
    // before its last stop. A refused field rolls back the fields written before it.
    return with_write_lock(db, [&] {
        write_patch(db, id, patch);
        return load_task(db, id);
    });
}

}  // namespace quillmark::plan
