#pragma once
// The activity log: one writer, the limit of kept entries, and every sentence the plan writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::plan {

// The log keeps only this many entries, the newest by id.
inline constexpr int64_t ACTIVITY_KEEP = 2000;

// Appends one sentence stamped with now_seconds(), then prunes to ACTIVITY_KEEP entries.
// Throws SQLite::Exception when a statement fails (a failed insert skips the prune).
void log_activity(Connection& db, std::optional<int64_t> task_id, std::string_view summary);

// The newest entries first, at most `limit` of them (the caller clamps the limit).
std::vector<ActivityEntry> list_activity(Connection& db, int64_t limit);

// The sentences, with typographic quotes around titles.
std::string added_sentence(std::string_view title);                          // Added “t”
std::string moved_sentence(std::string_view title, std::string_view label);  // Moved “t” to L
std::string attached_sentence(std::string_view name);                        // Attached n
std::string deleted_sentence(std::string_view title);                        // Deleted “t”
std::string routine_added_sentence(std::string_view title);  // Added the routine “t”
std::string import_sentence(int64_t tasks, int64_t events, int64_t notes, int64_t routines);

}  // namespace quillmark::plan
