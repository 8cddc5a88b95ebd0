/*
 * Drives the import of a parsed document and holds the database and text helpers its steps share.
 * import_workspace builds one WalkContext and passes it by reference to each step, so the
 * sort-order counter and the counts carry over from list to list. Tasks must come before the file
 * list, which finds them by external id. Identity rests on that id: new_external_id looks it up
 * before an element is taken, which lets the same document be imported again.
 */
#include "legacy/workspace_walk.hpp"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "legacy/legacy_values.hpp"
#include "legacy/walk_context.hpp"
#include "plan/activity.hpp"
#include "plan/task_files.hpp"

namespace quillmark::legacy {

bool external_id_exists(plan::Connection& db, ImportedTable table, std::string_view external_id) {
    // The table name is part of the statement, so it comes only from this fixed set.
    const char* sql = nullptr;
    // The statement text stays null unless a case sets it, so a new table needs its own case here.
    switch (table) {
        case ImportedTable::Tasks:
            sql = "SELECT EXISTS (SELECT 1 FROM tasks WHERE external_id = ?1)";
            break;
        case ImportedTable::QuickNotes:
            sql = "SELECT EXISTS (SELECT 1 FROM quick_notes WHERE external_id = ?1)";
            break;
        case ImportedTable::Routines:
            sql = "SELECT EXISTS (SELECT 1 FROM routines WHERE external_id = ?1)";
            break;
    }
    SQLite::Statement query(db, sql);
    query.bind(1, std::string(external_id));
    // SELECT EXISTS returns exactly one row, holding 0 or 1, so the result of the step needs no
    // test.
    query.executeStep();
    return query.getColumn(0).getInt64() != 0;
}

std::optional<std::string> new_external_id(WalkContext& walk, const nlohmann::json& element,
                                           ImportedTable table) {
    const std::string id = get_text(element, "id");
    if (!id.empty()) {
        std::string external_id = std::string(EXTERNAL_ID_PREFIX) + id;
        // The lookup runs on the walk's own connection, so it also sees rows inserted earlier in
        // the same walk. An id "42" is looked up as "quillmark:42".
        if (!external_id_exists(walk.db, table, external_id)) return external_id;
    }
    ++walk.summary.skipped;
    return std::nullopt;
}

double fetch_max_sort_order(plan::Connection& db) {
    // MAX over an empty table is NULL, which COALESCE turns into 0. The query yields a row either
    // way.
    SQLite::Statement query(db, "SELECT COALESCE(MAX(sort_order), 0) FROM tasks");
    query.executeStep();
    return query.getColumn(0).getDouble();
}

std::optional<int64_t> fetch_task_id_by_external_id(plan::Connection& db,
                                                    std::string_view external_id) {
    SQLite::Statement query(db, "SELECT id FROM tasks WHERE external_id = ?1");
    query.bind(1, std::string(external_id));
    if (!query.executeStep()) return std::nullopt;
    return query.getColumn(0).getInt64();
}

bool attach_imported_file(plan::Connection& db, int64_t task_id, const std::string& path,
                          int64_t added_at) {
    // When no file name can be taken from the path, the whole path serves as the name.
    const std::string name = plan::file_name_from_path(path).value_or(path);
    SQLite::Statement insert(
        db,
        "INSERT OR IGNORE INTO task_files (task_id, path, name, added_at) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, task_id);
    insert.bind(2, path);
    insert.bind(3, name);
    insert.bind(4, added_at);
    // With OR IGNORE, a row that would break a uniqueness rule is left out without an error, and
    // exec then reports 0 changed rows.
    return insert.exec() > 0;
}

// The result holds views, not copies, so the texts behind `parts` must outlive it.
std::vector<std::string_view> collect_note_parts(std::initializer_list<std::string_view> parts) {
    std::vector<std::string_view> kept;
    for (const auto part : parts) {
        if (!part.empty()) kept.push_back(part);
    }
    return kept;
}

std::string join_texts(const std::vector<std::string_view>& parts, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    return joined;
}

std::string first_non_blank(const nlohmann::json& element,
                            std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        std::string text = get_text(element, key);
        // get_text trims and gives an empty text for a wrong type, so whitespace or a number under
        // one key lets the next key be tried.
        if (!text.empty()) return text;
    }
    return {};
}

namespace {

// Takes the list by value and reverses only the pointers; the document keeps its order.
std::vector<const nlohmann::json*> reversed(std::vector<const nlohmann::json*> items) {
    std::reverse(items.begin(), items.end());
    return items;
}

}  // namespace

ImportSummary import_workspace(plan::Connection& db, const nlohmann::json& document,
                               const std::filesystem::path& root, int64_t now) {
    // The highest sort order is read once, before anything is inserted. If it is 7, the first row
    // that raises the counter gets 8, so imported rows sort after those already there.
    WalkContext walk{db, root, now, fetch_max_sort_order(db), {}};

    // Tasks, events and dumps go from the end of their list, so the last one gets the lowest id.
    for (const auto* task : reversed(get_array(document, "tasks"))) {
        // History is imported only for a task inserted just now. A task skipped as already known
        // gets no sessions, comments or materials added from its own element.
        if (const auto row = import_legacy_task(walk, *task)) {
            import_task_history(walk, *task, *row);
            ++walk.summary.tasks;
        }
    }
    // This list runs in document order, after all tasks, so an entry can name any task of the
    // document.
    for (const auto* entry : get_array(document, "files")) import_file_entry(walk, *entry);
    for (const auto* event : reversed(get_array(document, "events"))) {
        import_legacy_event(walk, *event);
    }
    for (const auto* dump : reversed(get_array(document, "dumps"))) {
        import_legacy_dump(walk, *dump);
    }
    if (document.is_object()) {
        const auto settings = document.find("settings");
        if (settings != document.end()) {
            // Settings that are not an object, or hold no list of routines, give an empty list and
            // the loop does nothing.
            for (const auto* routine : get_array(*settings, "routines")) {
                import_legacy_routine(walk, *routine);
            }
        }
    }

    const ImportSummary& counts = walk.summary;
    if (counts.tasks + counts.events + counts.notes + counts.routines > 0) {
        // The sentence is written on the same connection as the rows, so it is kept or rolled back
        // with them when the caller ends the transaction.
        plan::log_activity(db, std::nullopt,
                           plan::import_sentence(static_cast<int64_t>(counts.tasks),
                                                 static_cast<int64_t>(counts.events),
                                                 static_cast<int64_t>(counts.notes),
                                                 static_cast<int64_t>(counts.routines)));
    }
    return counts;
}

}  // namespace quillmark::legacy
