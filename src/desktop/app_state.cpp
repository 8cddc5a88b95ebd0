/*
 * Turns a command's result into the page's JSON text, and rolls back a transaction that a failed
 * command body left open.
 */
#include "desktop/app_state.hpp"

#include <sqlite3.h>

namespace quillmark::app {

std::string answer_text(CommandResult&& result) {
    if (result.written) return std::move(*result.written);
    // The replace handler puts U+FFFD for invalid UTF-8, where the default handler would throw.
    return result.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AppState::roll_back_open_transaction() noexcept {
    sqlite3* handle = connection_.getHandle();
    // Autocommit is off only inside a transaction; ROLLBACK outside one is an error.
    if (sqlite3_get_autocommit(handle) == 0) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace quillmark::app
