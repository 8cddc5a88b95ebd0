/*
 * Opens the database at the given path, has the schema ensured, then inserts numbered rows through
 * four prepared statements reused for each task. Every value derives from the loop counter and
 * fixed offsets, so equal arguments give equal rows; a count of zero or less adds none.
 */
#pragma once
// Shared by the benchmark drivers: a plan of open tasks that each hold a file (a path that does not
// exist), an update and a time entry, written in one transaction.
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <string>

#include "plan/database.hpp"

namespace quillmark::bench {

inline void fill_open_tasks(const std::string& path, const std::string& folder, int tasks) {
    quillmark::plan::Connection db = quillmark::plan::open_database(path);
    quillmark::plan::ensure_schema(db);
    SQLite::Transaction transaction(db);
    SQLite::Statement task(
        db,
        "INSERT INTO tasks (title, notes, bucket, project, sort_order, "
        "created_at, updated_at, due_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)");
    SQLite::Statement file(
        db, "INSERT INTO task_files (task_id, path, name, added_at) VALUES (?1, ?2, ?3, ?4)");
    SQLite::Statement update(
        db, "INSERT INTO task_comments (task_id, body, created_at) VALUES (?1, ?2, ?3)");
    SQLite::Statement entry(
        db, "INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (?1, ?2, ?3)");
    const char* buckets[] = {"today", "this_week", "next_week", "backlog"};
    for (int i = 1; i <= tasks; ++i) {
        const int64_t created = 1'700'000'000 + i;
        task.bind(1, "Task number " + std::to_string(i));
        task.bind(2, "Some notes about task " + std::to_string(i));
        // Task 1 lands in "this_week" and task 4 in "today"; as 4 and 17 share no factor, 68 tasks
        // cover every bucket and project pairing.
        task.bind(3, buckets[i % 4]);
        task.bind(4, "Project " + std::to_string(i % 17));
        task.bind(5, static_cast<double>(i));
        // Parameter 6 fills both created_at and updated_at.
        task.bind(6, created);
        task.bind(7, created + 100'000);
        task.exec();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        task.reset();
        // The counter stands in for the task's id, which holds only if the table starts empty and
        // numbers rows from 1.
        file.bind(1, i);
        file.bind(2, folder + "/attachments/file-" + std::to_string(i) + ".pdf");
        file.bind(3, "file-" + std::to_string(i) + ".pdf");
        file.bind(4, created + 100);
        file.exec();
        file.reset();
        update.bind(1, i);
        update.bind(2, "Progress on task " + std::to_string(i));
        update.bind(3, created + 200);
        update.exec();
        update.reset();
        entry.bind(1, i);
        entry.bind(2, created + 300);
        // Each entry lasts 1,500 seconds, or 25 minutes.
        entry.bind(3, created + 1800);
        entry.exec();
        entry.reset();
    }
    // If an exception skips this, the transaction's destructor rolls back all the rows.
    transaction.commit();
}

}  // namespace quillmark::bench
