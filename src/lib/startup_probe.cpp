/*
 * Writes start-up milestones to standard error for test builds, and only when the probe's
 * environment variable is set. One mark comes from the web view's load signal, the other from the
 * command dispatcher after it has answered a task listing.
 */
#include "lib/startup_probe.hpp"

#ifdef QUILLMARK_TEST_HOOKS
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillmark::app {

namespace {

const char* probe_mode() {
    return std::getenv("QUILLMARK_TEST_STARTUP_PROBE");
}

void mark(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become one count: 2 s and 5 ns print as 2000000005.
    std::fprintf(stderr, "quillmark-probe: %s %lld\n", what,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

// The same message the page's bridge client posts; its id is far above the page's own.
constexpr const char* kAskScript =
    "window.__QUILLMARK_HOST__ && window.__QUILLMARK_HOST__.post(JSON.stringify("
    "{kind: 'invoke', id: 2000000000, cmd: 'plan_list_tasks', args: {}}))";

void mark_load_finished(WebKitWebView* view, WebKitLoadEvent event, gpointer ask) {
    // Shared by all connected views, so only the first finished load is marked.
    static bool seen = false;
    if (event != WEBKIT_LOAD_FINISHED || seen) return;
    seen = true;
    mark("load-finished");
    if (ask)
        webkit_web_view_evaluate_javascript(view, kAskScript, -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
}

}  // namespace

void install_startup_probe() {
    const char* mode = probe_mode();
    if (!mode) return;
    // The pointer is a mere flag for the signal handler and is never dereferenced.
    const gpointer ask = std::string_view(mode) == "ask" ? GINT_TO_POINTER(1) : nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (child && WEBKIT_IS_WEB_VIEW(child))
            g_signal_connect(child, "load-changed", G_CALLBACK(mark_load_finished), ask);
    }
    g_list_free(windows);
}

void note_answered(std::string_view cmd) {
    static std::atomic<bool> marked{false};
    // The exchange comes last, so other commands do not use up the single mark; it is atomic
    // because answers can come from the worker or the window's thread.
    if (cmd != "plan_list_tasks" || !probe_mode() || marked.exchange(true)) return;
    mark("plan_list_tasks-answered");
}

}  // namespace quillmark::app
#endif
