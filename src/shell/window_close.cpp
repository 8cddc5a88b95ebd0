// The user's close of the window, the page's own, and the desktop session's end. A page that
// listens for "close-requested" is asked first and closes the window itself (window.close) once it
// has saved what it holds; one that cannot take the request does not keep the window open. The
// session's end (a signal) is told to a page that listens for "session-ending", and ends the
// process within SessionEnd::kBound whatever the page does.
#include <glib-unix.h>

#include <mutex>
#include <string>
#include <string_view>

#include "common/session_signals.hpp"
#include "shell/core.hpp"

namespace quillmark::shell::detail {

namespace {

void stop_deadline(Core& core) {
    if (core.close_deadline == 0) return;
    g_source_remove(core.close_deadline);
    core.close_deadline = 0;
}

void close_if_lost(Core& core) {
    if (core.close_requests.lost()) close_window(core);
}

gboolean deadline_passed(gpointer data) {
    auto& core = *static_cast<Core*>(data);
    core.close_deadline = 0;
    close_if_lost(core);
    return G_SOURCE_REMOVE;
}

bool listens(Core& core, std::string_view event) {
    std::lock_guard lock(core.listeners_mutex);
    for (const auto& l : core.listeners)
        if (l.event == event) return true;
    return false;
}

// The window's page as it stands, for `event` to be sent to it.
CloseRequests::Page page_now(Core& core, std::string_view event) {
    const char* uri = core.view ? webkit_web_view_get_uri(core.view) : nullptr;
    return {.app_origin = uri && is_app_uri(uri),
            .alive = !core.web_process_gone,
            .listening = listens(core, event)};
}

// What a restart stopped by the window's close says.
constexpr const char* kClosedDuringRestart =
    "The window was closed before the new process had started";

// The window manager's close (its button, Alt+F4). TRUE keeps the window open.
gboolean window_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& core = *static_cast<Core*>(data);
    // The user's close ends a restart under way at once, whatever the page then does: nothing the
    // new process would bring up comes back after the user has closed the window.
    stop_restart(core, kClosedDuringRestart);
    const auto ask = core.close_requests.user_close(page_now(core, kCloseRequestedEvent));
    if (!ask) {
        core.close_requests.close();
        stop_deadline(core);
        return FALSE;
    }
    if (ask->start_deadline)
        core.close_deadline = g_timeout_add(
            static_cast<guint>(CloseRequests::kDeliveryWait.count()), deadline_passed, &core);
    core.emit(std::string(kCloseRequestedEvent), nullptr,
              [&core, request = ask->request](bool ran) {
                  if (!ran) return close_if_lost(core);
                  if (core.close_requests.delivered(request)) stop_deadline(core);
              });
    return TRUE;
}

// The window has gone, whoever closed it: a restart under way ends with it, before the
// application's background work ends (window_destroyed), which a new process taking over would
// cut short.
void forget_window(GtkWidget*, gpointer data) {
    auto& core = *static_cast<Core*>(data);
    core.window = nullptr;
    stop_restart(core, kClosedDuringRestart);
}

void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto& core = *static_cast<Core*>(data);
    core.web_process_gone = true;
    // Both asked: each forgets what it had sent.
    const bool asked_to_close = core.close_requests.page_ended();
    const bool told_of_end = core.session_end.page_lost();
    if (asked_to_close || told_of_end) close_window(core);
}

// SIGTERM, SIGINT or SIGHUP, taken on the main loop (the raw handler is GLib's, which only wakes
// the loop): see session_end.hpp.
gboolean session_signal(gpointer data) {
    auto& core = *static_cast<Core*>(data);
    stop_restart(core, "The session ended before the new process had started");
    switch (core.session_end.signalled(page_now(core, kSessionEndingEvent))) {
        case SessionEnd::Step::end_now:
            end_process(core);
        case SessionEnd::Step::close_window:
            close_window(core);
            break;
        case SessionEnd::Step::ask_page:
            core.emit(std::string(kSessionEndingEvent), nullptr, [&core](bool ran) {
                if (!ran && core.session_end.page_lost()) close_window(core);
            });
            break;
    }
    // Past the bound nothing is waited for. Nothing stored is harmed: each write is one
    // transaction, and one cut off part-way is undone from its journal when the file is next
    // opened; one still waiting for the plan's lock has written nothing.
    g_timeout_add(
        static_cast<guint>(SessionEnd::kBound.count()),
        [](gpointer data) -> gboolean { end_process(*static_cast<Core*>(data)); }, &core);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_close(Core& core) {
    g_signal_connect(core.window, "delete-event", G_CALLBACK(window_delete), &core);
    // The user's close may destroy the window while the page's is on its way.
    g_signal_connect(core.window, "destroy", G_CALLBACK(forget_window), &core);
    g_signal_connect(core.view, "web-process-terminated", G_CALLBACK(web_process_terminated),
                     &core);
}

void watch_signals(Core& core) {
    // Until now they ended the process at once (end_at_once_on_session_signals).
    for (const int signal : kSessionEndSignals) g_unix_signal_add(signal, session_signal, &core);
}

void close_window(Core& core) {
    if (!core.close_requests.close()) return;
    stop_deadline(core);
    // At idle priority: what is already on its way to the page (an answer to window.close) is
    // handed over first. The window's end ends the main loop, and the process with it.
    g_idle_add(
        [](gpointer data) -> gboolean {
            if (GtkWidget* window = static_cast<Core*>(data)->window) gtk_widget_destroy(window);
            return G_SOURCE_REMOVE;
        },
        &core);
}

void drop_queued_work(Core& core) {
    // Once the window has gone, the background is released on a thread of its own.
    if (core.window && core.background) core.background->drop_queued();
}

void page_replaced(Core& core) {
    // A new page runs in a working web process, and has asked for nothing yet.
    core.web_process_gone = false;
    close_if_lost(core);
    if (core.session_end.page_lost()) close_window(core);
}

}  // namespace quillmark::shell::detail
