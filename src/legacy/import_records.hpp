#pragma once
// The two records the import commands hand back to the page.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quillmark::legacy {

// Where the legacy data file is and when the plan last imported it.
struct ImportStatus {
    std::optional<std::string> path;
    std::optional<int64_t> imported_at;
};

// What one import brought in.
struct ImportSummary {
    uint64_t tasks = 0;
    uint64_t events = 0;
    uint64_t notes = 0;
    uint64_t routines = 0;
    uint64_t files = 0;
    uint64_t skipped = 0;
};

// Every key is always written; an absent value is null.
void to_json(nlohmann::ordered_json& out, const ImportStatus& status);
void to_json(nlohmann::ordered_json& out, const ImportSummary& summary);

}  // namespace quillmark::legacy
