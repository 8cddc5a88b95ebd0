#pragma once
#include "shell/app.hpp"

namespace quillmark::app {

// Starts the desktop application and runs its event loop; the process ends from within the loop
// (status 0 when the window is closed, 101 when set-up fails).
[[noreturn]] int run_desktop(int argc, char** argv);

// The set-up step: data folder, database with its schema, watcher, shared state. Throws with the
// text of the step that failed.
void setup_app(shell::App& app);

}  // namespace quillmark::app
