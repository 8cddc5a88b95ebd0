#pragma once
// The store's one source of the current time. Tests fix it with set_now_override so that every
// instant an operation writes can be checked exactly.
#include <cstdint>
#include <optional>

namespace quillmark {

// Whole seconds since the Unix epoch (UTC, fraction dropped), or the override when one is set.
int64_t now_seconds();

// Fixes the clock for every thread until cleared with std::nullopt. Safe to call from any thread.
void set_now_override(std::optional<int64_t> seconds);

}  // namespace quillmark
