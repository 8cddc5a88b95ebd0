/*
 * Turns the import's status and summary into JSON objects whose keys keep the order in which they
 * are assigned here.
 */
#include "quillmark/import_records.hpp"

namespace quillmark::legacy {

namespace {

// An absent value becomes an explicit null, so "path" and "imported_at" are present in the status
// object even when there is nothing to report.
template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const ImportStatus& status) {
    out = nlohmann::ordered_json::object();
    out["path"] = or_null(status.path);
    out["imported_at"] = or_null(status.imported_at);
}

void to_json(nlohmann::ordered_json& out, const ImportSummary& summary) {
    out = nlohmann::ordered_json::object();
    out["tasks"] = summary.tasks;
    out["events"] = summary.events;
    out["notes"] = summary.notes;
    out["routines"] = summary.routines;
    out["files"] = summary.files;
    out["skipped"] = summary.skipped;
}

}  // namespace quillmark::legacy
