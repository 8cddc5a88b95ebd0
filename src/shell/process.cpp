// The restart's side of the process: starting the running executable anew, handing the window
// over to the new process, and settling an installed update by how its start went.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/running_executable.hpp"
#include "shell/core.hpp"
#include "shell/restart.hpp"

namespace quillmark::shell::detail {

namespace {

// Ends the keeping of the executable an update replaced, once: `put_back` when the update was not
// seen to start (the next start runs the version that worked, and the update is offered again),
// `let_go` once it has. Answers what went wrong, when something did.
std::optional<std::string> settle_update(Core& core, std::function<void()> InstalledUpdate::*how) {
    const auto update = std::exchange(core.installed_update, std::nullopt);
    if (!update) return std::nullopt;
    try {
        ((*update).*how)();
        return std::nullopt;
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::optional<std::string> put_back_update(Core& core) {
    return settle_update(core, &InstalledUpdate::put_back);
}

// Why the restart failed, once an update it was to start has been put back: with what went wrong
// putting it back first, when something did, since the update is then still in place.
std::string failed_restart(Core& core, const std::string& why) {
    const auto not_put_back = put_back_update(core);
    return not_put_back ? *not_put_back + " " + why : why;
}

// Takes the window off the screen, and waits until the display has done so.
void hide_window(Core& core) {
    if (!core.window) return;
    gtk_widget_hide(core.window);
    gdk_display_sync(gtk_widget_get_display(core.window));
}

// The new process has started: the update it runs has proved itself, and this process goes as
// the page's close of the window takes it (window.close). What the page asked for and has not had
// done is done first, unless the page chose to lose it: nothing it was told is stored is cut off,
// and nothing it chose to lose is stored once the new window is up. The call is answered first, so
// that the page says it is restarting until the window goes. The new process shows its window
// only once this one has left the screen: one window at a time.
void hand_over(Core& core, const std::optional<StartUnderWay>& successor, bool drop_queued,
               const Responder& responder) {
    if (const auto not_let_go = settle_update(core, &InstalledUpdate::let_go))
        std::fprintf(stderr, "quillmark: %s\n", not_let_go->c_str());
    if (drop_queued) drop_queued_work(core);
    responder.resolve(nlohmann::json(nullptr));
    hide_window(core);
    if (successor) successor->hand_over();
    close_window(core);
}

}  // namespace

void restart_process(Core& core, bool drop_queued, const Responder& responder) {
    if (core.restart) throw Error("A restart is already under way");
    try {
        std::vector<std::string> argv = core.argv;
        if (argv.empty()) argv.emplace_back();
        argv.front() = running_executable().string();
        core.restart = start_and_await(
            argv, {STDOUT_FILENO, STDERR_FILENO}, core.restart_wait,
            [core = core.self.lock(), drop_queued, responder](const RestartOutcome& outcome) {
                // What the new process wrote while it started is this process's output.
                std::fwrite(outcome.output.data(), 1, outcome.output.size(), stderr);
                const auto successor = std::exchange(core->restart, std::nullopt);
                if (outcome.started) return hand_over(*core, successor, drop_queued, responder);
                const std::string why = failed_restart(*core, outcome.error);
                std::fprintf(stderr, "quillmark: the restart failed: %s\n", why.c_str());
                responder.reject(why);
            });
    } catch (const std::exception& e) {
        // It could not be started at all; this process stays.
        throw Error(failed_restart(core, e.what()));
    }
}

void stop_restart(Core& core, std::string why) {
    if (!core.restart) return;
    // A copy: the outcome clears the core's own as it is told.
    const StartUnderWay restart = *core.restart;
    restart.stop(std::move(why));
}

void end_process(Core& core) {
    // A new process whose start this one no longer waits for would run on unseen: it goes first
    // (a restart begun as the session ended, say).
    stop_restart(core, "The application ended before the new process had started");
    if (const auto not_put_back = put_back_update(core))
        std::fprintf(stderr, "quillmark: %s\n", not_put_back->c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace quillmark::shell::detail
