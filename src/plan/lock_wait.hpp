#pragma once
// How a connection waits for another connection's lock on the plan file: in the short sleeps of
// SQLite's own busy time-out, up to the same time-out, except that the wait can be called off from
// another thread. SQLite's time-out cannot: sqlite3_interrupt does not end a wait for the lock,
// which sleeps its whole time-out whatever it is told.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillmark::plan {

// How long a statement waits for another connection's lock before failing with "database is
// locked".
inline constexpr int DB_BUSY_TIMEOUT_MS = 10000;

// One connection's waits for the lock; the connection keeps it for as long as it is open.
class LockWait {
  public:
    explicit LockWait(
        std::chrono::milliseconds limit = std::chrono::milliseconds(DB_BUSY_TIMEOUT_MS))
        : limit_(limit) {}
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    // Ends the wait under way at once and every later one before it begins: the statement fails
    // with "database is locked", as one whose wait ran out does, having written nothing. A
    // statement that holds the lock already runs to its end. Any thread.
    void call_off();

    // SQLite's busy handler, with the LockWait as its argument: `tries` busy answers of this wait
    // so far. Sleeps a moment and answers whether to try again.
    static int on_busy(void* wait, int tries);

  private:
    bool wait_again(int tries);

    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool called_off_ = false;
};

}  // namespace quillmark::plan
