/*
 * Polls the plan database over a connection of its own: each tick compares the data version with
 * the last one seen, and every tenth tick, the first included, also runs due routines and
 * reminders. Work that throws a standard exception becomes an empty result, so one failed pass
 * does not end the loop. WatcherThread runs the loop on its thread and passes its own pause as the
 * sleep, so the destructor can cut a tick short.
 */
#include "desktop/watcher.hpp"

#include <SQLiteCpp/Statement.h>

#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "common/calendar.hpp"
#include "common/clock.hpp"
#include "plan/database.hpp"
#include "plan/reminders.hpp"
#include "routines/materialise.hpp"

namespace quillmark::app {
namespace {

// A pass's errors are dropped: the next pass tries again.
template <class Work>
auto or_nothing(Work&& work) -> std::optional<decltype(work())> {
    try {
        return work();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What the callbacks do with their own failures is theirs; none may end the thread.
template <class Call>
void call_quietly(Call&& call) {
    try {
        call();
    } catch (const std::exception&) {
    }
}

// Routines and reminders; answers whether either did something.
bool run_routines_and_reminders(plan::Connection& db, const DueTaskNotifier& notifier) {
    // Routines and reminders are guarded separately, so failing routines do not keep reminders
    // from going out.
    const std::optional<int64_t> materialised = or_nothing([&] {
        const LocalToday today = local_today();
        return plan::run_due_routines(db, today.date, now_seconds());
    });
    const std::vector<plan::Task> due = or_nothing([&] {
                                            return plan::due_reminders(db, now_seconds());
                                        }).value_or(std::vector<plan::Task>{});
    for (const plan::Task& task : due) call_quietly([&] { notifier(task); });
    return materialised.value_or(0) > 0 || !due.empty();
}

}  // namespace

bool sleep_one_tick() {
    std::this_thread::sleep_for(WATCH_TICK);
    return true;
}

int64_t read_data_version(plan::Connection& db) {
    return or_nothing([&] {
               SQLite::Statement query(db, "PRAGMA data_version");
               plan::require_row(query);
               return query.getColumn(0).getInt64();
           })
        .value_or(0);
}

void run_background_watcher(const std::string& path, const DueTaskNotifier& notifier,
                            const ChangeListener& listener, const WatcherSleep& sleep,
                            std::shared_ptr<plan::LockWait> lock_wait) {
    auto db = or_nothing([&] { return plan::open_database(path, std::move(lock_wait)); });
    if (!db) return;
    // SQLite changes this value only for commits of other connections, so the loop's own writes do
    // not show here; the answer of the routine pass covers those.
    int64_t last_version = read_data_version(*db);
    uint32_t tick = 0;
    do {
        if (tick % ROUTINE_TICK_INTERVAL == 0 && run_routines_and_reminders(*db, notifier)) {
            call_quietly(listener);
        }
        const int64_t version = read_data_version(*db);
        if (version != last_version) call_quietly(listener);
        last_version = version;
        ++tick;
    } while (sleep());
}

WatcherThread::WatcherThread(std::string path, DueTaskNotifier notifier, ChangeListener listener)
    : thread_([this, path = std::move(path), notifier = std::move(notifier),
               listener = std::move(listener)] {
          run_background_watcher(
              path, notifier, listener, [this] { return pause(); }, lock_wait_);
      }) {}

WatcherThread::~WatcherThread() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the pause's test
        // and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Must come before the join, which would otherwise last as long as a pass waits for a lock.
    lock_wait_->call_off();
    thread_.join();
}

bool WatcherThread::pause() {
    std::unique_lock lock(mutex_);
    // wait_for answers the predicate: false after a full tick, so the loop goes on; true once
    // stopping, even when that was set before the wait began.
    return !wake_.wait_for(lock, WATCH_TICK, [this] { return stopping_; });
}

}  // namespace quillmark::app
