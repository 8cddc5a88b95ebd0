#include "plan/lock_wait.hpp"

#include <algorithm>
#include <array>

namespace quillmark::plan {

namespace {

// SQLite's own steps: a lock let go at once is taken at once, a long hold costs a wake-up a tenth
// of a second.
constexpr std::array<int, 12> kSleepsMs = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

}  // namespace

void LockWait::call_off() {
    {
        std::lock_guard lock(mutex_);
        called_off_ = true;
    }
    woken_.notify_all();
}

int LockWait::on_busy(void* wait, int tries) {
    return static_cast<LockWait*>(wait)->wait_again(tries) ? 1 : 0;
}

bool LockWait::wait_again(int tries) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (tries == 0) since_ = now;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(since_ + limit_ - now);
    if (left.count() <= 0) return false;
    const auto step = std::chrono::milliseconds(
        kSleepsMs[std::min<std::size_t>(static_cast<std::size_t>(tries), kSleepsMs.size() - 1)]);
    std::unique_lock lock(mutex_);
    return !woken_.wait_for(lock, std::min(step, left), [this] { return called_off_; });
}

}  // namespace quillmark::plan
