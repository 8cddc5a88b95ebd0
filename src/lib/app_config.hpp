#pragma once
// The application's compiled-in configuration: identity, the one window, the updater section and
// the framework commands the page may call.
#include "common/app_paths.hpp"
#include "shell/config.hpp"

namespace quillmark::app {

inline constexpr const char* kProductName = "Quillmark";
// The identifier is the one the data-folder path code uses.
inline constexpr std::string_view kIdentifier = APP_IDENTIFIER;

// Builds the whole context (configuration, permission table, embedded page). The version is the
// project's own, declared once in the build.
shell::AppConfig build_app_context();

// Builds the context on a thread of its own with an 8 MiB stack and waits for it; ends the process
// with status 101 when that thread cannot be created.
shell::AppConfig build_app_context_on_startup_thread();

}  // namespace quillmark::app
