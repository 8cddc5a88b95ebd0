/*
 * Looks for the legacy data file first and only then enters the shared state's lock, to report on
 * the last import or to run a new one. The file search therefore never holds up other commands
 * waiting for the connection.
 */
#include "desktop/legacy_commands.hpp"

#include "common/clock.hpp"
#include "legacy/import_records.hpp"
#include "legacy/import_run.hpp"
#include "legacy/last_import.hpp"
#include "legacy/legacy_search.hpp"
#include "legacy/workspace_paths.hpp"

namespace quillmark::app {

CommandResult read_import_status_locked(AppState& state, const std::optional<std::string>& path) {
    return state.run_locked([&](plan::Connection& db) {
        return nlohmann::ordered_json(
            legacy::ImportStatus{path, legacy::read_last_import_time(db)});
    });
}

CommandResult import_legacy_locked(AppState& state, const std::filesystem::path& data_file) {
    return state.run_locked([&](plan::Connection& db) {
        // Taken under the lock, so the import is given the time it starts and not the time it
        // began to wait.
        const int64_t now = quillmark::now_seconds();
        return nlohmann::ordered_json(legacy::import_legacy_file(db, data_file, now));
    });
}

CommandResult quillmark_status(AppState& state) {
    const auto data_file = legacy::find_legacy_data_file();
    std::optional<std::string> path;
    // Stays empty when no file was found; the status is still answered, with the last import time.
    if (data_file) path = legacy::path_to_text(*data_file);
    return read_import_status_locked(state, path);
}

CommandResult quillmark_import(AppState& state) {
    const auto data_file = legacy::find_legacy_data_file();
    // Returns before run_locked, so this answer comes even when the lock is poisoned.
    if (!data_file) {
        return CommandResult::failure("Couldn't find Quillmark's data on this computer.");
    }
    return import_legacy_locked(state, *data_file);
}

}  // namespace quillmark::app
