#include "lib/stall_probe.hpp"

#ifdef QUILLMARK_TEST_HOOKS
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillmark::app {

namespace {

// Time for the page to list and draw the plan on its own before the first round.
constexpr guint kSettleMs = 4000;
constexpr guint kBetweenRoundsMs = 500;
constexpr gint64 kFirstRoundId = 2100000000;

struct Probe {
    WebKitWebView* view = nullptr;
    int rounds_left = 0;
    gint64 round_id = kFirstRoundId;
    bool in_round = false;
    gint64 asked_at = 0;  // microseconds, monotonic
    gint64 last_tick = 0;
    gint64 longest_gap = 0;
};

// Turns once per event-loop iteration at most every millisecond: a gap between two turns is a
// stretch in which the loop did not run.
gboolean tick(gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    const gint64 now = g_get_monotonic_time();
    if (probe->in_round) probe->longest_gap = std::max(probe->longest_gap, now - probe->last_tick);
    probe->last_tick = now;
    return G_SOURCE_CONTINUE;
}

// Posts the listing as the page's bridge client does, and takes its answer from the page's
// receiver before the page sees it, so the page does not draw the plan again.
std::string ask_script(gint64 id) {
    const std::string n = std::to_string(id);
    return "(() => { const receive = window.__quillmarkReceive;"
           " window.__quillmarkReceive = (text) => {"
           "   if (JSON.parse(text).id !== " +
           n +
           ") return receive && receive(text);"
           "   window.__quillmarkReceive = receive;"
           "   window.webkit.messageHandlers.quillmarkProbe.postMessage('answered'); };"
           " window.__QUILLMARK_HOST__.post(JSON.stringify("
           "   {kind: 'invoke', id: " +
           n + ", cmd: 'plan_list_tasks', args: {}})); })()";
}

gboolean start_round(gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    probe->in_round = true;
    probe->longest_gap = 0;
    probe->asked_at = g_get_monotonic_time();
    probe->last_tick = probe->asked_at;
    const std::string script = ask_script(++probe->round_id);
    webkit_web_view_evaluate_javascript(probe->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    return G_SOURCE_REMOVE;
}

void answered(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    if (!probe->in_round) return;
    const gint64 now = g_get_monotonic_time();
    probe->in_round = false;
    const gint64 gap = std::max(probe->longest_gap, now - probe->last_tick);
    std::fprintf(stderr, "quillmark-probe: stall %lld listed %lld\n",
                 static_cast<long long>(gap) * 1000,
                 static_cast<long long>(now - probe->asked_at) * 1000);
    if (--probe->rounds_left > 0) {
        g_timeout_add(kBetweenRoundsMs, start_round, probe);
    } else {
        std::fputs("quillmark-probe: stall-done 0\n", stderr);
    }
    std::fflush(stderr);
}

void start_rounds_once_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    if (event != WEBKIT_LOAD_FINISHED || probe->round_id != kFirstRoundId) return;
    g_timeout_add(kSettleMs, start_round, probe);
}

}  // namespace

void install_stall_probe() {
    const char* rounds = std::getenv("QUILLMARK_TEST_STALL_PROBE");
    if (!rounds) return;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (!child || !WEBKIT_IS_WEB_VIEW(child)) continue;
        // Lives as long as the process.
        auto* probe = new Probe{WEBKIT_WEB_VIEW(child), std::max(1, std::atoi(rounds))};
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(probe->view);
        g_signal_connect(content, "script-message-received::quillmarkProbe", G_CALLBACK(answered),
                         probe);
        webkit_user_content_manager_register_script_message_handler(content, "quillmarkProbe");
        g_signal_connect(probe->view, "load-changed", G_CALLBACK(start_rounds_once_loaded), probe);
        g_timeout_add(1, tick, probe);
        break;
    }
    g_list_free(windows);
}

}  // namespace quillmark::app
#endif
