#pragma once
// Due reminders: tasks whose reminder instant has come and that were not reminded of it yet.
#include <cstdint>
#include <vector>

#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::plan {

// Marks every due reminder as handed out at `now` and returns those tasks, each read whole. A task
// is returned once per remind_at: only a fresh write of remind_at makes it due again. Each mark is
// conditional on the reminder still being due, so of several processes scanning at once only one
// hands a reminder out, and one changed by another connection after the scan is left as it is.
std::vector<Task> due_reminders(Connection& db, int64_t now);

}  // namespace quillmark::plan
