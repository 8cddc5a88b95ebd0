#pragma once
// Instants the suites set their clocks to, in seconds since the epoch (UTC).
#include <cstdint>

namespace quillmark::plan::testing {

inline constexpr int64_t FRIDAY_NOON = 1741348800;  // 2025-03-07 12:00 UTC
inline constexpr int64_t SUNDAY_NOON = 1797163200;  // 2026-12-13 12:00 UTC

}  // namespace quillmark::plan::testing
