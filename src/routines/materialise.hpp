#pragma once
// Materialisation: today's due routines put their task on the Today list, once per local date.
#include <cstdint>
#include <string_view>

#include "common/calendar.hpp"
#include "plan/connection.hpp"
#include "routines/routines.hpp"

namespace quillmark::plan {

// Active, runs on this weekday (0 = Sunday) and has not run on this date yet.
bool is_routine_due(const Routine& routine, int weekday, std::string_view today_text);

// Materialises every routine due on `today` and answers how many were. Each routine is taken up in
// its own write transaction that first checks again that it is still due, so two connections
// running at the same moment make one task, not two. A routine's reminder is its minute of the
// local day on `today`, set only while it is later than `now`.
int64_t run_due_routines(Connection& db, const LocalDate& today, int64_t now);

}  // namespace quillmark::plan
