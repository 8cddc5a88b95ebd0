#pragma once
// When the plan last imported the legacy data file.
#include <cstdint>
#include <optional>

#include "plan/connection.hpp"

namespace quillmark::legacy {

// The recorded time of the last import; none when missing or not a whole decimal number. Never
// fails.
std::optional<int64_t> read_last_import_time(plan::Connection& db);

}  // namespace quillmark::legacy
