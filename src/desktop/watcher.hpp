#pragma once
// The desktop mode's background thread: on its own connection it materialises due routines, hands
// out due reminders, and notices commits of other connections so the page can list the plan again.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::app {

// Called on the watcher thread when the plan changed.
using ChangeListener = std::function<void()>;
// Called on the watcher thread once per due reminder.
using DueTaskNotifier = std::function<void(const plan::Task&)>;

inline constexpr std::chrono::seconds WATCH_TICK = std::chrono::seconds(3);
inline constexpr uint32_t ROUTINE_TICK_INTERVAL = 10;

// The pause at the end of every tick. It answers whether to go on; the default sleeps WATCH_TICK
// and always goes on.
using WatcherSleep = std::function<bool()>;
bool sleep_one_tick();

// "PRAGMA data_version" of the connection; 0 when it cannot be read.
int64_t read_data_version(plan::Connection& db);

// The thread's body. Ends at once, calling nothing, when the file cannot be opened. Errors of a
// pass are dropped. Its connection waits for other connections' locks through `lock_wait`.
void run_background_watcher(
    const std::string& path, const DueTaskNotifier& notifier, const ChangeListener& listener,
    const WatcherSleep& sleep = sleep_one_tick,
    std::shared_ptr<plan::LockWait> lock_wait = std::make_shared<plan::LockWait>());

// The body on a thread of its own for as long as this object lives. Ending it wakes the thread from
// its pause between ticks and joins it; a pass under way finishes first, but stops waiting for
// another connection's lock: what it had yet to write (a routine's task, a reminder marked) is
// left to the next start, and the program's end is not held by another program.
class WatcherThread {
  public:
    // Throws std::system_error when no thread can be made.
    WatcherThread(std::string path, DueTaskNotifier notifier, ChangeListener listener);
    ~WatcherThread();
    WatcherThread(const WatcherThread&) = delete;
    WatcherThread& operator=(const WatcherThread&) = delete;

  private:
    // Sleeps one tick unless told to end; answers whether to go on.
    bool pause();

    std::shared_ptr<plan::LockWait> lock_wait_ = std::make_shared<plan::LockWait>();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything it reads exists
};

}  // namespace quillmark::app
