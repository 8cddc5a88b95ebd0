#include "desktop/app_state.hpp"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <exception>

#include "common/error.hpp"

namespace quillmark::app {

std::string answer_text(CommandResult&& result) {
    if (result.written) return std::move(*result.written);
    return result.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> AppState::store_error_text() {
    try {
        throw;
    } catch (const quillmark::Error& error) {
        return error.what();
    } catch (const SQLite::Exception& error) {
        return error.what();
    } catch (...) {
        return std::nullopt;
    }
}

void AppState::roll_back_open_transaction() noexcept {
    sqlite3* handle = connection_.getHandle();
    if (sqlite3_get_autocommit(handle) == 0) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace quillmark::app
