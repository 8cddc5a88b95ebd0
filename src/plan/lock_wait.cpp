#include "plan/lock_wait.hpp"

#include <algorithm>
#include <array>

namespace quillmark::plan {

namespace {

// SQLite's own steps, and what they add up to before each: a lock let go at once is taken at once,
// a long hold costs a wake-up a tenth of a second. The time-out counts these steps, not the clock,
// as SQLite's does: on a busy machine, where a sleep runs over, the wait lasts longer than the
// time-out, as it always has.
constexpr std::array<int, 12> kSleepsMs = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
constexpr std::array<int, 12> kSleptMs = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};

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
    const auto last = static_cast<int>(kSleepsMs.size()) - 1;
    const int step = kSleepsMs[std::min(tries, last)];
    const long long slept = tries <= last
                                ? kSleptMs[tries]
                                : kSleptMs[last] + static_cast<long long>(step) * (tries - last);
    const long long left = limit_.count() - slept;
    if (left <= 0) return false;
    std::unique_lock lock(mutex_);
    return !woken_.wait_for(lock, std::chrono::milliseconds(std::min<long long>(step, left)),
                            [this] { return called_off_; });
}

}  // namespace quillmark::plan
