#pragma once
#include <memory>
#include <string>

#include "desktop/command_worker.hpp"
#include "desktop/watcher.hpp"
#include "plan/connection.hpp"
#include "shell/app.hpp"

namespace quillmark::app {

// Starts the desktop application and runs its event loop; the process ends from within the loop
// (status 0 when the window is closed, 101 when set-up fails).
[[noreturn]] int run_desktop(int argc, char** argv);

// The desktop mode's background work beside the window. Ending it stops its threads and waits for
// them; the worker first runs the commands still queued, so none the page sent is lost, unless the
// page dropped them.
struct DesktopSession : shell::Background {
    // `path` is the plan file `connection` is open on; the watcher opens its own.
    DesktopSession(plan::Connection connection, std::string path, const shell::App& app);
    // The page's commands not begun are dropped, and the one under way stops waiting for the lock.
    void drop_queued() override { worker.drop_queued(); }
    CommandWorker worker;  // owns the connection the page's commands use
    WatcherThread watcher;
};

// The set-up step: data folder, database with its schema, watcher, the worker with the shared
// state. Throws with the text of the step that failed.
std::unique_ptr<DesktopSession> setup_app(shell::App& app);

}  // namespace quillmark::app
