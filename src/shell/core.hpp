#pragma once
// Inside of the shell, shared by its modules; not for the application.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/assets.hpp"
#include "shell/close_requests.hpp"
#include "shell/resources.hpp"
#include "shell/restart.hpp"
#include "shell/session_end.hpp"

namespace quillmark::shell::detail {

inline constexpr std::string_view kScheme = "quillmark";
inline constexpr std::string_view kOrigin = "quillmark://localhost";

struct Listener {
    std::int64_t id;
    std::string event;
    std::int64_t handler;  // the page's callback id
};

// How long a new process may take to start (its window up, its plan open) before the restart
// fails: it only stops a start that hangs, and on a busy machine a start takes tens of seconds.
inline constexpr std::chrono::milliseconds kRestartWait{120000};

// An update this process has installed, until the executable it installed has been seen to start
// (updater_service.cpp; a build without the updater never has one). The restart lets the previous
// executable go once the new process has started; a start that fails or is stopped, and the end of
// this process before then, put it back.
struct InstalledUpdate {
    std::function<void()> put_back;  // throws quillmark::Error with what failed
    std::function<void()> let_go;    // likewise
};

struct Core {
    Core(AppConfig c, InvokeHandler h)
        : config(std::move(c)), assets(*config.assets), handler(std::move(h)) {}

    AppConfig config;
    AssetStore assets;
    StateRegistry state;
    ResourceTable resources;
    InvokeHandler handler;
    std::vector<std::string> argv;
    std::weak_ptr<Core> self;
    std::string bridge_key;  // made at start; see bridge_key.hpp
    CallThreads calls;       // stopped and joined once the window has closed
    // What the setup hook returned: the application's work beside the window, ended once the
    // window has closed.
    std::shared_ptr<Background> background;

    // Main thread only.
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    CloseRequests close_requests;   // see window_close.cpp
    SessionEnd session_end;         // likewise
    bool web_process_gone = false;  // since the page shown committed
    guint close_deadline = 0;       // the source that ends an undelivered request's wait, or 0
    // A new process is starting; this one ends once it has (process.cpp).
    std::optional<StartUnderWay> restart;
    std::chrono::milliseconds restart_wait = kRestartWait;  // a suite may shorten it
    std::optional<InstalledUpdate> installed_update;
#ifdef QUILLMARK_TEST_HOOKS
    bool automation = false;
    std::deque<nlohmann::json> canned_dialog_answers;
#endif

    // Bumped when a new page commits; answers meant for an older page are dropped.
    std::atomic<std::uint64_t> generation{0};

    // Told on the main thread whether a message ran in the page: true once the page has run its
    // last script, false when it never will (the page went, or its process did).
    using OnRun = std::function<void(bool ran)>;

    // Scripts for the page, in the order they were sent; see send_to_page.
    struct Outgoing {
        std::uint64_t page_generation;
        std::vector<std::string> scripts;
        OnRun on_run;
        std::size_t next = 0;
    };
    std::mutex outbox_mutex;
    std::deque<Outgoing> outbox;
    bool outbox_draining = false;

    std::mutex listeners_mutex;
    std::vector<Listener> listeners;
    std::int64_t next_event_id = 1;

    App handle() {
        return App(self.lock());
    }
    // Hands one JSON text to the page's receiver, on the main thread, if the page is still the
    // one of that generation. Messages reach the page in the order they were sent (any thread).
    void send_to_page(std::uint64_t page_generation, const std::string& text, OnRun on_run = {});
    // Hands the page the next script of the outbox; false once the outbox is empty. Main thread.
    bool send_next_script();
    // Calls a page callback with a payload (any thread).
    void send_callback(std::int64_t callback, const nlohmann::json& payload, OnRun on_run = {});
    // Delivers an event to every listener of the page; `on_run` learns whether the last delivery
    // ran (false at once when none listens). Main thread.
    void emit(const std::string& event, const nlohmann::json& payload, OnRun on_run = {});
};

struct Pending {
    std::shared_ptr<Core> core;
    std::int64_t id;
    std::uint64_t page_generation;
    std::string cmd;
    std::atomic<bool> answered{false};

    Pending(std::shared_ptr<Core> c, std::int64_t i, std::uint64_t g, std::string name)
        : core(std::move(c)), id(i), page_generation(g), cmd(std::move(name)) {}
    ~Pending();
    void answer(const std::string& text);
};

// Runs fn on the GTK main thread (at once when already there and the loop is idle-safe).
void run_on_main(std::function<void()> fn);

bool is_app_uri(std::string_view uri);

// The user's close of the window, the page's own and the session's end (window_close.cpp).
// watch_close connects to the window and the view once they exist; watch_signals takes the
// signals that end the session; close_window closes the window on a later turn of the loop, after
// what is already on its way to the page; page_replaced is told of every new page.
void watch_close(Core& core);
void watch_signals(Core& core);
void close_window(Core& core);
void page_replaced(Core& core);
// Drops the application's work the page asked for and has not had done (Background::drop_queued),
// while the window stands. Main thread.
void drop_queued_work(Core& core);

// The framework's own services ("service.command" names).
void handle_service(Core& core, const std::string& cmd, const nlohmann::json& args,
                    const Responder& responder);
#ifdef QUILLMARK_HAS_UPDATER
// "updater.*" commands; false when this build has no updater or the command is not one of them.
bool handle_updater(Core& core, const std::string& cmd, const nlohmann::json& args,
                    const Responder& responder);
#endif
// File dialogs; answer later through the responder.
void open_dialog(Core& core, bool save, const nlohmann::json& options, const Responder& responder);
// Starts the same executable again with the same arguments (restart.hpp). Once the new one has
// started, the call is answered, the window leaves the screen before the new one shows its own,
// and this process goes as window.close takes it: with
// `drop_queued`, the application's work the page asked for and has not had done is dropped first
// (drop_queued_work), else it is done before the process ends. When the new one cannot start, or
// ends or hangs before it has, or the restart is stopped, the call is rejected with why, and this
// process and its window stay; an update not seen to start is put back first.
void restart_process(Core& core, bool drop_queued, const Responder& responder);
// Ends a restart under way, saying `why` to its caller: the user closed the window, or the session
// is ending. Nothing comes of the new process afterwards.
void stop_restart(Core& core, std::string why);
// Ends the process with status 0 once its output is written. A restart under way is stopped and
// an update not seen to start is put back first. No destructor runs: threads the application does
// not own (the web engine's) may still hold the shared objects.
[[noreturn]] void end_process(Core& core);

}  // namespace quillmark::shell::detail
