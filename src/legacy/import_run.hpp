#pragma once
// One import of a legacy data file: all of it lands in one transaction, or none of it does.
#include <cstdint>
#include <filesystem>

#include "legacy/import_records.hpp"
#include "plan/connection.hpp"

namespace quillmark::legacy {

// Reads and parses the file, then walks it inside "BEGIN IMMEDIATE" ... "COMMIT", waiting its turn
// behind other writers, and records `now` as the import time. Throws quillmark::Error ("Couldn't
// read the Quillmark data: ...", "The Quillmark data file isn't valid: ...") before touching the
// database, or lets the store error through after rolling back. The time lands in plan_meta under
// "quillmark_imported_at".
ImportSummary import_legacy_file(plan::Connection& db, const std::filesystem::path& data_file,
                                 int64_t now);

}  // namespace quillmark::legacy
