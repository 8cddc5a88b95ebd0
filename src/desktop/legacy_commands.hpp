#pragma once
// The bodies of the page commands "quillmark_status" and "quillmark_import". Both search for the
// legacy data file before they take the shared connection's lock.
#include <filesystem>
#include <optional>
#include <string>

#include "desktop/app_state.hpp"

namespace quillmark::app {

// Where the data file is (null when none) and when the plan last imported it; an ImportStatus.
CommandResult quillmark_status(AppState& state);

// Finds the data file and imports it; an ImportSummary, or
// "Couldn't find Quillmark's data on this computer." without touching the plan.
CommandResult quillmark_import(AppState& state);

// The locked halves of the two commands.
CommandResult read_import_status_locked(AppState& state, const std::optional<std::string>& path);
CommandResult import_legacy_locked(AppState& state, const std::filesystem::path& data_file);

}  // namespace quillmark::app
