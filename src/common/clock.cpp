/*
 * Gives the current Unix time in whole seconds, from the system clock or an atomic override, and
 * does second arithmetic that stops at the 64-bit limits.
 */
#include "common/clock.hpp"

#include <atomic>
#include <chrono>
#include <limits>

namespace quillmark {

namespace {
// The lowest value stands for "no override": no test fixes the clock there.
constexpr int64_t kNoOverride = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> now_override{kNoOverride};
}  // namespace

int64_t now_seconds() {
    // Loaded once, so the value compared is the value returned even if another thread changes the
    // override in between.
    const int64_t fixed = now_override.load(std::memory_order_acquire);
    if (fixed != kNoOverride) return fixed;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t elapsed_seconds(int64_t start, int64_t now) {
    if (now <= start) return 0;
    int64_t elapsed = 0;
    return __builtin_sub_overflow(now, start, &elapsed) ? std::numeric_limits<int64_t>::max()
                                                        : elapsed;
}

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

void set_now_override(std::optional<int64_t> seconds) {
    now_override.store(seconds.value_or(kNoOverride), std::memory_order_release);
}

}  // namespace quillmark
