// What hangs off an imported task (work sessions, comments, logged time, materials) and the
// workspace's own file list.
#include <SQLiteCpp/Statement.h>

#include "legacy/legacy_values.hpp"
#include "legacy/walk_context.hpp"
#include "legacy/workspace_paths.hpp"

namespace quillmark::legacy {

namespace {

// Comments and logged time both end up in task_comments through this insert, so the two look alike
// once stored, apart from their text.
void insert_update(plan::Connection& db, int64_t task_id, const std::string& body,
                   int64_t created_at) {
    SQLite::Statement insert(
        db, "INSERT INTO task_comments (task_id, body, created_at) VALUES (?1, ?2, ?3)");
    insert.bind(1, task_id);
    insert.bind(2, body);
    insert.bind(3, created_at);
    insert.exec();
}

void import_work_sessions(WalkContext& walk, const nlohmann::json& task, int64_t task_id) {
    for (const auto* session : get_array(task, "workSessions")) {
        // The key is chosen by blankness, not by whether it parses: an unreadable "startedAt"
        // still hides a good "start", and the session is dropped.
        const auto start = parse_timestamp(first_non_blank(*session, {"startedAt", "start"}));
        const auto end = parse_timestamp(first_non_blank(*session, {"endedAt", "end"}));
        // Both optionals must be tested before they are dereferenced. Sessions of zero or negative
        // length are dropped without being counted as skipped.
        if (!start || !end || *start >= *end) continue;
        SQLite::Statement insert(
            walk.db,
            "INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (?1, ?2, ?3)");
        insert.bind(1, task_id);
        insert.bind(2, *start);
        insert.bind(3, *end);
        insert.exec();
    }
}

void import_comments(WalkContext& walk, const nlohmann::json& task, const InsertedTask& row) {
    for (const auto* comment : get_array(task, "comments")) {
        const std::string body = get_text(*comment, "text");
        if (body.empty()) continue;
        // A missing or unreadable time falls back to the task's creation time, not to the time of
        // the run.
        const int64_t created_at =
            parse_timestamp(get_text(*comment, "createdAt")).value_or(row.created_at);
        insert_update(walk.db, row.id, body, created_at);
    }
}

void import_logged_time(WalkContext& walk, const nlohmann::json& task, const InsertedTask& row) {
    for (const auto* entry : get_array(task, "timeEntries")) {
        const auto minutes = get_number(*entry, "minutes");
        // The count is already rounded here, so 0.4 minutes becomes 0 and is dropped, while 0.5
        // becomes 1 and stays.
        if (!minutes || *minutes < 1) continue;
        const std::string note = get_text(*entry, "note");
        // 45 minutes with the note "Draft" gives "Logged 45 min: Draft"; without a note the text
        // ends at "min".
        std::string body = "Logged " + std::to_string(*minutes) + " min";
        if (!note.empty()) body += ": " + note;
        const int64_t created_at =
            parse_timestamp(get_text(*entry, "createdAt")).value_or(row.created_at);
        insert_update(walk.db, row.id, body, created_at);
    }
}

void import_materials(WalkContext& walk, const nlohmann::json& task, const InsertedTask& row) {
    for (const auto* material : get_array(task, "materials")) {
        const std::string path = get_text(*material, "path");
        if (path.empty()) continue;
        const int64_t added_at =
            parse_timestamp(get_text(*material, "addedAt")).value_or(row.created_at);
        // Only a row really added raises the count, so a path the task already has is not counted
        // again.
        if (attach_imported_file(walk.db, row.id, resolve_workspace_path(walk.root, path),
                                 added_at)) {
            ++walk.summary.files;
        }
    }
}

}  // namespace

// Call this once for a task, right after its row is inserted. Sessions, comments and logged time
// are plain inserts with no test for earlier copies; only materials pass over a row that is
// already there.
void import_task_history(WalkContext& walk, const nlohmann::json& task, const InsertedTask& row) {
    import_work_sessions(walk, task, row.id);
    import_comments(walk, task, row);
    import_logged_time(walk, task, row);
    import_materials(walk, task, row);
}

void import_file_entry(WalkContext& walk, const nlohmann::json& entry) {
    const std::string linked_id = get_text(entry, "linkedTaskId");
    const std::string path = get_text(entry, "workspacePath");
    if (linked_id.empty() || path.empty()) return;
    // The linked id gets the same prefix that new_external_id gives a task, so the task may come
    // from this run or an earlier one. An entry whose task is not found is dropped and not counted
    // as skipped.
    const auto task_id =
        fetch_task_id_by_external_id(walk.db, std::string(EXTERNAL_ID_PREFIX) + linked_id);
    if (!task_id) return;
    // Only the task's id is looked up, so the fallback is the time of the run rather than the
    // task's creation time.
    const int64_t added_at = parse_timestamp(get_text(entry, "importedAt")).value_or(walk.now);
    if (attach_imported_file(walk.db, *task_id, resolve_workspace_path(walk.root, path),
                             added_at)) {
        ++walk.summary.files;
    }
}

}  // namespace quillmark::legacy
