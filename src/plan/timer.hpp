#pragma once
// The per-task timer: a running timer is only its start instant on the task; stopping it adds the
// elapsed seconds to the task and stores the stretch as a time entry.
#include <cstdint>

#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::plan {

// One finished stretch of tracked time (a row of `time_entries`).
struct TimeEntry {
    int64_t id = 0;
    int64_t task_id = 0;
    int64_t started_at = 0;
    int64_t ended_at = 0;
};

// Stops the timer of the task as loaded (its id and timer_started_at are used) at `now`; does
// nothing when it does not run, nor when the stored start is no longer the loaded one (another
// connection stopped or restarted it). Elapsed time below zero counts as zero, the total saturates
// at the largest integer; an entry is written only when the start lies before `now`.
void stop_timer(Connection& db, const Task& task, int64_t now);

// Sets the timer's start to `now` (replacing any start already stored).
void start_timer(Connection& db, int64_t id, int64_t now);

// Starts a stopped timer or stops a running one, holding the write lock from the read to the
// write; never changes the status or updated_at. Returns the task as read back ("That task no
// longer exists." for an unknown id).
Task toggle_timer(Connection& db, int64_t id);

}  // namespace quillmark::plan
