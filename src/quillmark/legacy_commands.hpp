#pragma once
// The bodies of the page commands "quillmark_status" and "quillmark_import". Both search for the
// legacy data file before they take the shared connection's lock.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "plan/app_state.hpp"

namespace quillmark::legacy {

// Where the data file is (null when none) and when the plan last imported it; an ImportStatus.
plan::CommandResult quillmark_status(plan::AppState& state);

// Finds the data file and imports it; an ImportSummary, or
// "Couldn't find Quillmark's data on this computer." without touching the plan.
plan::CommandResult quillmark_import(plan::AppState& state);

// The locked halves of the two commands.
plan::CommandResult read_import_status_locked(plan::AppState& state,
                                              const std::optional<std::string>& path);
plan::CommandResult import_legacy_locked(plan::AppState& state,
                                         const std::filesystem::path& data_file);

// The recorded time of the last import; none when missing or not a whole decimal number. Never
// fails.
std::optional<int64_t> read_last_import_time(SQLite::Database& db);

}  // namespace quillmark::legacy
