/*
 * Turns the two import records into JSON objects whose keys come out in the order assigned here,
 * since ordered_json keeps insertion order; starting from a fresh object drops whatever the output
 * held before.
 */
#include "legacy/import_records.hpp"

#include "common/json_optional.hpp"

namespace quillmark::legacy {

void to_json(nlohmann::ordered_json& out, const ImportStatus& status) {
    out = nlohmann::ordered_json::object();
    out["path"] = or_null<nlohmann::ordered_json>(status.path);
    out["imported_at"] = or_null<nlohmann::ordered_json>(status.imported_at);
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
