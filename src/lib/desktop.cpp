#include "lib/desktop.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include "common/app_paths.hpp"
#include "common/error.hpp"
#include "desktop/app_state.hpp"
#include "desktop/watcher.hpp"
#include "lib/app_config.hpp"
#include "lib/callbacks.hpp"
#include "lib/dispatcher.hpp"
#include "lib/startup_probe.hpp"
#include "plan/database.hpp"

namespace quillmark::app {

void setup_app(shell::App& app) {
    std::filesystem::path dir;
    try {
        dir = app_data_dir();
    } catch (const Error& e) {
        throw Error(std::string("Could not resolve app data directory: ") + e.what());
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw Error(ec.message());
    const std::string path = (dir / DATABASE_FILE_NAME).string();

    plan::Connection connection = plan::open_database(path);
    plan::ensure_schema(connection);
    spawn_background_watcher(path, make_due_task_notifier(app), make_change_listener(app));
    // Set-up runs once; were a state registered already, it would stay and this one be dropped.
    app.state().manage(std::make_shared<AppState>(std::move(connection)));
#ifdef QUILLMARK_TEST_HOOKS
    install_startup_probe();
#endif
}

int run_desktop(int argc, char** argv) {
    shell::AppConfig config = build_app_context_on_startup_thread();
    shell::run(std::move(config), setup_app, invoke_handler, argc, argv);
}

}  // namespace quillmark::app
