#pragma once
// Bringing one parsed legacy document into the plan, on a connection whose transaction the caller
// has opened and will end.
#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "legacy/import_records.hpp"
#include "plan/connection.hpp"

namespace quillmark::legacy {

// Takes the lists in a fixed order (tasks with their history, the file list, events, dumps,
// routines), skips every item an earlier run brought in, and writes the closing activity sentence
// when anything but files came in. The first store error ends the walk and goes to the caller.
ImportSummary import_workspace(plan::Connection& db, const nlohmann::json& document,
                               const std::filesystem::path& root, int64_t now);

}  // namespace quillmark::legacy
