#pragma once
// The task list of the Today and Board views, read with a fixed number of statements however many
// tasks it holds: the files and updates of all listed tasks come from one scan of each table
// instead of two queries per task (the updates table has no index on its task).
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <vector>

#include "plan/records.hpp"

namespace quillmark::plan {

// Replaces the files and comments of every task in the list, in the same order as the per-task
// queries give them (files by added_at, updates by created_at).
void load_details_together(SQLite::Database& db, std::vector<Task>& tasks);

// The same tasks, in the same order and with the same details, as load_tasks.
std::vector<Task> load_task_list(SQLite::Database& db, int64_t cutoff);

}  // namespace quillmark::plan
