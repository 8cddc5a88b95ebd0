#pragma once
// The store's one source of the current time. Tests fix it with set_now_override so that every
// instant an operation writes can be checked exactly.
#include <cstdint>
#include <optional>

namespace quillmark {

// Whole seconds since the Unix epoch (UTC, fraction dropped), or the override when one is set.
int64_t now_seconds();

// Whole seconds from `start` to `now`: zero when `now` is not later, the largest integer when the
// difference does not fit.
int64_t elapsed_seconds(int64_t start, int64_t now);

// a + b, held at the largest or smallest integer instead of overflowing.
int64_t saturating_add(int64_t a, int64_t b);

// Fixes the clock for every thread until cleared with std::nullopt. Safe to call from any thread.
void set_now_override(std::optional<int64_t> seconds);

}  // namespace quillmark
