#pragma once
// The desktop mode's shared state: its one database connection behind a mutex. Command bodies reach
// the connection only through `run_locked`, which holds the lock for the whole body and turns store
// errors into the body's error text. A body that ends in any other exception poisons the lock for
// the rest of the process.
#include <SQLiteCpp/Database.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "common/outcome.hpp"
#include "plan/connection.hpp"
#include "plan/refusal.hpp"

namespace quillmark::app {

inline constexpr const char* POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

// What a command body answers. A body whose answer is long may write it as JSON text itself
// instead of building the value.
using CommandResult = Outcome<nlohmann::ordered_json, std::string>;

inline CommandResult answer_of(nlohmann::ordered_json value) {
    return CommandResult::success(std::move(value));
}
inline CommandResult answer_of(CommandResult result) {
    return result;
}

// The JSON text of a successful answer, as the page receives it.
std::string answer_text(CommandResult&& result);

class AppState {
  public:
    explicit AppState(plan::Connection connection)
        : lock_wait_(connection.lock_wait()), connection_(std::move(connection)) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Runs `work(connection)` under the lock. Refusals (plan/refusal.hpp) become the error text;
    // any other exception marks the lock poisoned and goes on to the caller. Either way an open
    // transaction is rolled back. Once poisoned, every call answers POISONED_LOCK_TEXT and runs
    // nothing.
    template <class Work>
    CommandResult run_locked(Work&& work) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (poisoned_) return CommandResult::failure(POISONED_LOCK_TEXT);
        try {
            return plan::answer_or_refusal<CommandResult>([&] {
                try {
                    return answer_of(work(connection_));
                } catch (...) {
                    roll_back_open_transaction();
                    throw;
                }
            });
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    bool poisoned() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return poisoned_;
    }

    // Ends the connection's wait for another connection's lock, now and from now on (see
    // plan::LockWait::call_off); any thread, without the lock, which the waiting body holds.
    void call_off_lock_waits() { lock_wait_->call_off(); }

  private:
    void roll_back_open_transaction() noexcept;

    const std::shared_ptr<plan::LockWait> lock_wait_;
    mutable std::mutex mutex_;
    bool poisoned_ = false;
    plan::Connection connection_;
};

}  // namespace quillmark::app
