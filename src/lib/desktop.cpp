/*
 * Brings up the desktop mode and hands it to the shell's loop. run_desktop passes the shell two
 * callbacks that share one worker pointer: set-up fills it in, and the command handler reads it on
 * each call, finding null until then.
 */
#include "lib/desktop.hpp"

#include <filesystem>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/error.hpp"
#include "desktop/app_state.hpp"
#include "lib/app_config.hpp"
#include "lib/callbacks.hpp"
#include "lib/dispatcher.hpp"
#include "lib/stall_probe.hpp"
#include "lib/startup_probe.hpp"
#include "plan/database.hpp"

namespace quillmark::app {

// Members are destroyed in reverse order, so the watcher ends before the worker and its state.
DesktopSession::DesktopSession(plan::Connection connection, std::string path, const shell::App& app)
    : worker(std::make_shared<AppState>(std::move(connection))),
      watcher(std::move(path), make_due_task_notifier(app), make_change_listener(app)) {}

std::unique_ptr<DesktopSession> setup_app(shell::App& app) {
    std::filesystem::path dir;
    try {
        dir = app_data_dir();
    } catch (const Error& e) {
        throw Error(std::string("Could not resolve app data directory: ") + e.what());
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is no error: the call then returns false but leaves `ec` clear.
    if (ec) throw Error(ec.message());
    const std::string path = (dir / DATABASE_FILE_NAME).string();

    plan::Connection connection = plan::open_database(path);
    // The schema must be in place before the session is built, because its watcher opens the same
    // file.
    plan::ensure_schema(connection);
    auto session = std::make_unique<DesktopSession>(std::move(connection), path, app);
#ifdef QUILLMARK_TEST_HOOKS
    install_startup_probe();
    install_stall_probe();
#endif
    return session;
}

int run_desktop(int argc, char** argv) {
    shell::AppConfig config = build_app_context_on_startup_thread();
    // The session's worker, once set up. The shell keeps the session until the window has closed
    // and serves no command after that.
    CommandWorker* worker = nullptr;
    shell::run(
        std::move(config),
        [&worker](shell::App& app) -> std::shared_ptr<shell::Background> {
            std::shared_ptr<DesktopSession> session = setup_app(app);
            // Turning the unique_ptr into a shared_ptr does not move the session, so this address
            // holds while the session lives.
            worker = &session->worker;
            return session;
        },
        [&worker](shell::Invocation& invocation) { return invoke_handler(invocation, worker); },
        argc, argv);
}

}  // namespace quillmark::app
