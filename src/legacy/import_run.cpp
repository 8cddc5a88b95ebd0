/*
 * Imports in two stages: the file is read and parsed with no write lock held, then the walk's rows
 * and the import time are written together under that lock. An unreadable or malformed file
 * therefore fails before the database is touched, and an exception during the walk leaves the
 * recorded time as it was.
 */
#include "legacy/import_run.hpp"

#include <SQLiteCpp/Statement.h>

#include <string>

#include "common/error.hpp"
#include "common/json_reader.hpp"
#include "legacy/read_text_file.hpp"
#include "legacy/workspace_paths.hpp"
#include "legacy/workspace_walk.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::legacy {

namespace {

// Both kinds of failure leave as the same error type, told apart by their opening words; other
// exceptions pass through unchanged.
nlohmann::json read_workspace_document(const std::filesystem::path& data_file) {
    std::string text;
    try {
        text = read_text_file(data_file);
    } catch (const quillmark::Error& error) {
        throw quillmark::Error(std::string("Couldn't read the Quillmark data: ") + error.what());
    }
    try {
        return quillmark::read_json(text);
    } catch (const quillmark::JsonSyntaxError& error) {
        throw quillmark::Error(std::string("The Quillmark data file isn't valid: ") + error.what());
    }
}

}  // namespace

ImportSummary import_legacy_file(plan::Connection& db, const std::filesystem::path& data_file,
                                 int64_t now) {
    const nlohmann::json document = read_workspace_document(data_file);
    const std::filesystem::path root = workspace_root_of(data_file);

    // The write lock is taken at the start: a deferred transaction whose walk reads before it
    // writes fails at its first write, without waiting, once another connection has committed.
    return plan::with_write_lock(db, [&] {
        const ImportSummary summary = import_workspace(db, document, root, now);
        // Importing again replaces the earlier time. It is bound as text because
        // read_last_import_time ignores a value of any other type.
        SQLite::Statement record(db,
                                 "INSERT INTO plan_meta (key, value) VALUES "
                                 "('quillmark_imported_at', ?1)\n"
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        record.bind(1, std::to_string(now));
        record.exec();
        return summary;
    });
}

}  // namespace quillmark::legacy
