#pragma once
// What the steps of one workspace walk share: the connection inside the run's transaction, the
// workspace root, the run's time, the sort-order counter and the counts. Every step lets store
// errors (quillmark::Error, SQLite::Exception) go through; the first one ends the walk.
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "legacy/import_records.hpp"
#include "plan/connection.hpp"

namespace quillmark::legacy {

struct WalkContext {
    plan::Connection& db;
    const std::filesystem::path& root;
    int64_t now;
    double sort_order;  // raised by 1 just before each task or event row is written
    ImportSummary summary;
};

// The tables that carry an external id.
enum class ImportedTable { Tasks, QuickNotes, Routines };

bool external_id_exists(plan::Connection& db, ImportedTable table, std::string_view external_id);

// The identity test of tasks, dumps and routines: the element's external id when its id is not
// blank and no row of `table` has it yet; otherwise the element counts as skipped and nothing comes
// back.
std::optional<std::string> new_external_id(WalkContext& walk, const nlohmann::json& element,
                                           ImportedTable table);

// The largest sort_order of the tasks table, 0 when it is empty.
double fetch_max_sort_order(plan::Connection& db);

// The id of the task with that external id, if any.
std::optional<int64_t> fetch_task_id_by_external_id(plan::Connection& db,
                                                    std::string_view external_id);

// Attaches a path to a task unless the task has it already; true when a row was added.
bool attach_imported_file(plan::Connection& db, int64_t task_id, const std::string& path,
                          int64_t added_at);

// The non-empty texts among `parts`, in order.
std::vector<std::string_view> collect_note_parts(std::initializer_list<std::string_view> parts);

// Binds the value, or NULL when there is none.
template <typename T>
void bind_optional(SQLite::Statement& statement, int index, const std::optional<T>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        statement.bind(index);
    }
}

std::string join_texts(const std::vector<std::string_view>& parts, std::string_view separator);

// The first of the keys whose text is not blank, or the empty text.
std::string first_non_blank(const nlohmann::json& element,
                            std::initializer_list<std::string_view> keys);

// ---- the list steps, each for one element
// --------------------------------------------------------

struct InsertedTask {
    int64_t id;
    int64_t created_at;
};

// A legacy task as a task row; nothing when skipped (counted in `skipped`).
std::optional<InsertedTask> import_legacy_task(WalkContext& walk, const nlohmann::json& task);

// Work sessions, comments, logged time and materials of a task just inserted.
void import_task_history(WalkContext& walk, const nlohmann::json& task, const InsertedTask& row);

// One entry of the workspace's file list, attached to the task it names.
void import_file_entry(WalkContext& walk, const nlohmann::json& entry);

void import_legacy_event(WalkContext& walk, const nlohmann::json& event);
void import_legacy_dump(WalkContext& walk, const nlohmann::json& dump);
void import_legacy_routine(WalkContext& walk, const nlohmann::json& routine);

}  // namespace quillmark::legacy
