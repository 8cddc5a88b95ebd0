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

// The task's own row, without its files and comments.
Task load_task_row(Connection& db, int64_t id) {
    KeptStatement query(db, "SELECT * FROM tasks WHERE id = ?1");
    query->bind(1, static_cast<int64_t>(id));
    if (!query->executeStep()) throw Error(kNoTask);
    return read_task_row(*query, TaskColumns(*query));
}

}  // namespace

Task load_task(Connection& db, int64_t id) {
    const ReadScope reads(db);
    Task task = load_task_row(db, id);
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

// Binds an optional text, or null for one that is absent.
void bind_optional(SQLite::Statement& statement, int index,
                   const std::optional<std::string>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        statement.bind(index);
    }
}

// A field that may be cleared: whether it is written, then its value.
void bind_clearable_field(SQLite::Statement& statement, int index,
                          const std::optional<Cleared>& field) {
    statement.bind(index, field.has_value() ? 1 : 0);
    bind_clearable(statement, index + 1, field.value_or(std::nullopt));
}

void write_patch(Connection& db, int64_t id, const TaskPatch& patch) {
    const Task loaded = load_task_row(db, id);
    const int64_t now = now_seconds();
    // Every value is checked before anything is written, in the order the fields are applied.
    std::optional<std::string> title;
    if (patch.title) {
        title = trim(*patch.title);
        if (title->empty()) throw Error(kNoTitle);
    }
    if (patch.priority) parse_priority(*patch.priority);
    if (patch.bucket) parse_bucket(*patch.bucket);
    // `next` counts only when the status moves.
    const TaskStatus next = patch.status ? parse_status(*patch.status) : TaskStatus::Todo;
    const bool moves = patch.status && *patch.status != loaded.status;
    // Leaving "in_progress" stops its timer first, counting its time, and so does finishing a task
    // whose timer was started with the toggle: time never keeps running on a done task. Entering
    // "in_progress" starts a timer unless one already runs, which keeps its start.
    if (moves && (loaded.status == to_text(TaskStatus::InProgress) || next == TaskStatus::Done)) {
        stop_timer(db, loaded, now);
    }
    const bool starts = moves && next == TaskStatus::InProgress && !loaded.timer_started_at;
    {
        // A field left out of the patch keeps the stored value; a new reminder may be raised again,
        // also for the same instant.
        KeptStatement update(
            db,
            "UPDATE tasks SET title = COALESCE(?1, title), notes = COALESCE(?2, notes), "
            "priority = COALESCE(?3, priority), bucket = COALESCE(?4, bucket), "
            "project = COALESCE(?5, project), "
            "estimate_minutes = CASE WHEN ?6 THEN ?7 ELSE estimate_minutes END, "
            "due_at = CASE WHEN ?8 THEN ?9 ELSE due_at END, "
            "remind_at = CASE WHEN ?10 THEN ?11 ELSE remind_at END, "
            "reminded_at = CASE WHEN ?10 THEN NULL ELSE reminded_at END, "
            "sort_order = COALESCE(?12, sort_order), status = COALESCE(?13, status), "
            "completed_at = CASE WHEN ?13 IS NULL THEN completed_at ELSE ?14 END, "
            "timer_started_at = CASE WHEN ?15 THEN ?16 ELSE timer_started_at END, "
            "updated_at = ?16 WHERE id = ?17");
        bind_optional(*update, 1, title);
        bind_optional(*update, 2, patch.notes);
        bind_optional(*update, 3, patch.priority);
        bind_optional(*update, 4, patch.bucket);
        bind_optional(*update, 5,
                      patch.project ? std::optional(trim(*patch.project)) : std::nullopt);
        bind_clearable_field(*update, 6, patch.estimate_minutes);
        bind_clearable_field(*update, 8, patch.due_at);
        bind_clearable_field(*update, 10, patch.remind_at);
        if (patch.sort_order) {
            update->bind(12, *patch.sort_order);
        } else {
            update->bind(12);
        }
        bind_optional(*update, 13, moves ? patch.status : std::nullopt);
        bind_clearable(*update, 14, next == TaskStatus::Done ? Cleared(now) : std::nullopt);
        update->bind(15, starts ? 1 : 0);
        update->bind(16, static_cast<int64_t>(now));
        update->bind(17, static_cast<int64_t>(id));
        update->exec();
    }
    if (moves) log_activity(db, id, moved_sentence(loaded.title, status_label(next)));
}

}  // namespace

Task apply_task_patch(Connection& db, int64_t id, const TaskPatch& patch) {
    // Read and written under the write lock, with the patch's instant taken once the lock is held:
    // a timer that another connection toggles meanwhile is neither stopped twice nor restarted
    // before its last stop. A database error part-way rolls back what was written before it.
    return with_write_lock(db, [&] {
        write_patch(db, id, patch);
        return load_task(db, id);
    });
}

}  // namespace quillmark::plan
