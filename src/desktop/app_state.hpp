#pragma once
// The desktop mode's shared state: its one database connection behind a mutex. Command bodies reach
// the connection only through `run_locked`, which holds the lock for the whole body and turns store
// errors into the body's error text. A body that ends in any other exception poisons the lock for
// the rest of the process.
#include <SQLiteCpp/Database.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "plan/connection.hpp"

namespace quillmark::app {

inline constexpr const char* POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

// What a command body answers: a JSON value, or one line of error text. A body whose answer is
// long may write it as JSON text itself instead of building the value.
struct CommandResult {
    nlohmann::ordered_json value;
    std::optional<std::string> error;
    std::optional<std::string> written;  // the answer as JSON text, when the body wrote it

    bool ok() const { return !error.has_value(); }
    static CommandResult success(nlohmann::ordered_json value) {
        return {std::move(value), {}, {}};
    }
    static CommandResult success_written(std::string json_text) {
        return {nullptr, {}, std::move(json_text)};
    }
    static CommandResult failure(std::string text) { return {nullptr, std::move(text), {}}; }
};

// The JSON text of a successful answer, as the page receives it.
std::string answer_text(CommandResult&& result);

class AppState {
  public:
    explicit AppState(plan::Connection connection) : connection_(std::move(connection)) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Runs `work(connection)` under the lock. Store errors (quillmark::Error, SQLite::Exception)
    // become the error text; any other exception rolls back an open transaction, marks the lock
    // poisoned and goes on to the caller. Once poisoned, every call answers POISONED_LOCK_TEXT and
    // runs nothing.
    template <class Work>
    CommandResult run_locked(Work&& work) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (poisoned_) return CommandResult::failure(POISONED_LOCK_TEXT);
        try {
            return answer_of(work(connection_));
        } catch (...) {
            if (auto text = store_error_text()) {
                roll_back_open_transaction();
                return CommandResult::failure(std::move(*text));
            }
            poisoned_ = true;
            roll_back_open_transaction();
            throw;
        }
    }

    bool poisoned() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return poisoned_;
    }

  private:
    static CommandResult answer_of(nlohmann::ordered_json value) {
        return CommandResult::success(std::move(value));
    }
    static CommandResult answer_of(CommandResult result) { return result; }

    // The text of the exception being handled when it is a store error; nothing otherwise.
    static std::optional<std::string> store_error_text();
    void roll_back_open_transaction() noexcept;

    mutable std::mutex mutex_;
    bool poisoned_ = false;
    plan::Connection connection_;
};

}  // namespace quillmark::app
