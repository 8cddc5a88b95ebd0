#include "lib/desktop.hpp"

#include "lib/app_config.hpp"
#include "shell/app.hpp"

namespace quillmark::app {

int run_desktop(int argc, char** argv) {
    shell::AppConfig config = build_app_context_on_startup_thread();
    shell::run(std::move(config), nullptr, nullptr, argc, argv);
}

}  // namespace quillmark::app
