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
    const int64_t fixed = now_override.load(std::memory_order_acquire);
    if (fixed != kNoOverride) return fixed;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void set_now_override(std::optional<int64_t> seconds) {
    now_override.store(seconds.value_or(kNoOverride), std::memory_order_release);
}

}  // namespace quillmark
