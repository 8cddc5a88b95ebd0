#include "shell/app.hpp"

#include <libnotify/notify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "common/error.hpp"
#include "shell/bridge_key.hpp"
#include "shell/core.hpp"
#include "shell/gobject.hpp"
#include "shell/launcher.hpp"
#include "shell/notifications.hpp"
#include "shell/restart.hpp"

namespace quillmark::shell {

using nlohmann::json;

namespace detail {

namespace {

std::string dump(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string result_text(std::int64_t id, bool ok, const std::string& body) {
    return "{\"kind\":\"result\",\"id\":" + std::to_string(id) +
           (ok ? ",\"ok\":true,\"value\":" : ",\"ok\":false,\"error\":") + body + "}";
}

}  // namespace

void run_on_main(std::function<void()> fn) {
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool is_app_uri(std::string_view uri) {
    if (!uri.starts_with(kOrigin)) return false;
    const std::string_view rest = uri.substr(kOrigin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// WebKit takes a script over at a cost in proportion to its length, on the main thread: a long
// message goes over in slices, one per turn of the event loop, so that the window keeps answering.
constexpr std::size_t kScriptSliceBytes = 128 * 1024;

// The scripts that hand `text` to the page's receiver. The text travels as JS string literals; the
// page parses it. A text cut into slices is put together again in the page before it is received.
std::vector<std::string> page_scripts(const std::string& text) {
    // Each message's last script ends in whether the page's receiver took it: a page that has no
    // receiver (one still loading, a blank one the engine put in place of a page whose process
    // ended) ran the script but got nothing.
    const auto receive = [](std::string_view text_expression) {
        return "window.__quillmarkReceive ? (window.__quillmarkReceive(" +
               std::string(text_expression) + "), true) : false";
    };
    if (text.size() <= kScriptSliceBytes) return {receive(dump(json(text)))};
    std::vector<std::string> scripts;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = std::min(text.size(), from + kScriptSliceBytes);
        // Never inside a UTF-8 sequence: each slice is escaped on its own.
        while (to < text.size() && to > from + 1 &&
               (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
            --to;
        const std::string slice = dump(json(text.substr(from, to - from)));
        if (from == 0)
            scripts.push_back("window.__quillmarkParts = [" + slice + "]");
        else if (to < text.size())
            scripts.push_back("window.__quillmarkParts.push(" + slice + ")");
        else
            scripts.push_back("{ const text = window.__quillmarkParts.join('') + " + slice +
                              "; delete window.__quillmarkParts; " + receive("text") + " }");
        from = to;
    }
    return scripts;
}

void Core::send_to_page(std::uint64_t page_generation, const std::string& text, OnRun on_run) {
    auto core = self.lock();
    if (!core) return;
    // Written on the sending thread: a long answer from a worker is not escaped on the main one.
    std::vector<std::string> scripts = page_scripts(text);
    {
        std::lock_guard lock(outbox_mutex);
        outbox.push_back({page_generation, std::move(scripts), std::move(on_run)});
        if (outbox_draining) return;
        outbox_draining = true;
    }
    auto* held = new std::shared_ptr<Core>(std::move(core));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            return (*static_cast<std::shared_ptr<Core>*>(data))->send_next_script()
                       ? G_SOURCE_CONTINUE
                       : G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Core>*>(data); });
}

namespace {

// The page has run a message's last script, or cannot. It took the message when its receiver did
// (the script says so), or when the receiver threw on it: that ran all the same.
void script_ran(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Core::OnRun> on_run(static_cast<Core::OnRun*>(data));
    GErrorOut error;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    const bool received = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    (*on_run)(received || error.domain() == WEBKIT_JAVASCRIPT_ERROR);
}

}  // namespace

bool Core::send_next_script() {
    std::string script;
    std::uint64_t page_generation = 0;
    OnRun on_run;
    {
        std::lock_guard lock(outbox_mutex);
        if (outbox.empty()) {
            outbox_draining = false;
            return false;
        }
        Outgoing& message = outbox.front();
        page_generation = message.page_generation;
        script = std::move(message.scripts[message.next++]);
        if (message.next == message.scripts.size()) {
            on_run = std::move(message.on_run);
            outbox.pop_front();
        }
    }
    // A page that is gone, or another page since, gets nothing.
    if (!view || generation.load() != page_generation) {
        if (on_run) on_run(false);
        return true;
    }
    // Taken apart first: the order in which a call's arguments are worked out is not fixed, and
    // a callback chosen after the function was moved away would be none.
    GAsyncReadyCallback ran = nullptr;
    gpointer ran_data = nullptr;
    if (on_run) {
        ran = script_ran;
        ran_data = new OnRun(std::move(on_run));
    }
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, ran, ran_data);
    return true;
}

void Core::send_callback(std::int64_t callback, const json& payload, OnRun on_run) {
    send_to_page(generation.load(),
                 "{\"kind\":\"callback\",\"callback\":" + std::to_string(callback) +
                     ",\"payload\":" + dump(payload) + "}",
                 std::move(on_run));
}

void Core::emit(const std::string& event, const json& payload, OnRun on_run) {
    std::vector<Listener> targets;
    {
        std::lock_guard lock(listeners_mutex);
        for (const auto& l : listeners)
            if (l.event == event) targets.push_back(l);
    }
    if (targets.empty()) {
        if (on_run) on_run(false);
        return;
    }
    const auto delivery = [&](const Listener& l) {
        return json{{"event", event}, {"id", l.id}, {"payload", payload}};
    };
    const Listener last = targets.back();
    targets.pop_back();
    for (const auto& l : targets) send_callback(l.handler, delivery(l));
    // Scripts run in the page in order: the last delivery having run means all of them did.
    send_callback(last.handler, delivery(last), std::move(on_run));
}

Pending::~Pending() {
    if (answered.exchange(true)) return;
    // A destructor must not throw: if even this answer cannot be built, the call stays unanswered
    // in the page, and the reason goes to the log.
    try {
        core->send_to_page(
            page_generation,
            result_text(id, false, dump(json("Command " + cmd + " ended without an answer"))));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillmark: an unanswered command could not be answered: %s\n",
                     error.what());
    }
}

void Pending::answer(const std::string& text) {
    if (answered.exchange(true)) return;
    core->send_to_page(page_generation, text);
}

}  // namespace detail

// ---- handles ----

const AppConfig& App::config() const {
    return core_->config;
}
StateRegistry& App::state() const {
    return core_->state;
}
ResourceTable& App::resources() const {
    return core_->resources;
}

bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
    return true;
}

void App::emit(std::string_view event, const json& payload) const {
    if (!valid_event_name(event))
        throw Error("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    auto core = core_;
    std::string name(event);
    detail::run_on_main([core, name, payload] { core->emit(name, payload); });
}

void App::callback(std::int64_t callback, const json& payload) const {
    core_->send_callback(callback, payload);
}

void App::start_call(CallThreads::Call call) const {
    core_->calls.start(std::move(call));
}

bool App::notify(std::string_view title, std::string_view body) const {
    return show_notification(title, body);
}

void Responder::resolve(const json& value) const {
    pending_->answer(detail::result_text(pending_->id, true, detail::dump(value)));
}
void Responder::resolve_text(const std::string& json_text) const {
    pending_->answer(detail::result_text(pending_->id, true, json_text));
}
void Responder::reject(std::string_view message) const {
    pending_->answer(
        detail::result_text(pending_->id, false, detail::dump(json(std::string(message)))));
}

// ---- the window ----

namespace detail {
namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* core = static_cast<Core*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto fail = [&](const std::string& why) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
    };
    if (!is_app_uri(uri)) return fail("Only quillmark://localhost is served");
    GCharPtr path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
    const std::string requested = path ? path.get() : "";
    const auto key = core->assets.resolve(requested);
    if (!key) return fail("The page is missing from this build");
    if (*key == "/index.html" && requested != "/index.html" && requested != "/" &&
        !requested.empty())
        g_debug("no asset %s: answering with the HTML shell", requested.c_str());
    auto body = core->assets.asset_get(*key);
    if (!body) return fail("The embedded asset " + *key + " does not decode");
    const gsize size = body->size();
    GBytes* bytes = g_bytes_new_take(g_memdup2(body->data(), size), size);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    const std::string mime(mime_type_for(*key));
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    // Without headers of its own the answer would show no content type to the page's fetch().
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only the app origin is ever shown, in the window and in any frame of it. The view cannot tell
    // whether an about:blank or about:srcdoc navigation is the top document's or a frame's, and in
    // the top document either would leave an empty window, so both are refused; a frame without a
    // source keeps its initial empty document all the same.
    if (is_app_uri(uri) && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Everything else stays out of the window; links meant for a browser go to the user's browser.
    if ((uri.starts_with("https://") || uri.starts_with("http://")) &&
        webkit_navigation_action_is_user_gesture(action))
        try {
            open_uri(uri);
        } catch (const std::exception& e) {
            g_warning("cannot open %s: %s", uri.c_str(), e.what());
        }
    else
        g_debug("navigation to %s refused", uri.c_str());
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* core = static_cast<Core*>(data);
    // A new page: the old page's pending answers, listeners and resources are void.
    core->generation.fetch_add(1);
    {
        std::lock_guard lock(core->listeners_mutex);
        core->listeners.clear();
    }
    core->resources.clear();
    page_replaced(*core);
}

void handle_post(Core& core, const std::string& text) {
    const json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return g_debug("bridge: not a JSON object");
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0)
        return g_debug("bridge: message without a valid id");
    const auto cmd = message.find("cmd");
    const std::string name =
        cmd != message.end() && cmd->is_string() ? cmd->get<std::string>() : "";
    Responder responder(std::make_shared<Pending>(core.self.lock(), id->get<std::int64_t>(),
                                                  core.generation.load(), name));
    const char* page = webkit_web_view_get_uri(core.view);
    if (!page || !is_app_uri(page))
        return responder.reject("Only the page of quillmark://localhost may call commands");
    const auto kind = message.find("kind");
    if (kind == message.end() || *kind != "invoke" || cmd == message.end() || !cmd->is_string())
        return responder.reject("The message is not an invoke");
    const auto found = message.find("args");
    json args = found == message.end() ? json::object() : *found;
    if (!args.is_object()) return responder.reject("The arguments of an invoke must be an object");

    try {
        if (name.find('.') != std::string::npos) return handle_service(core, name, args, responder);
        Invocation invocation{name, std::move(args), responder, core.handle()};
        if (!core.handler || !core.handler(invocation))
            responder.reject("Command " + name + " not found");
    } catch (const std::exception& e) {
        responder.reject(e.what());
    }
}

void script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& core = *static_cast<Core*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return g_debug("bridge: a message that is not text refused");
    GCharPtr text(jsc_value_to_string(value));
    // Only the host object of the app's own top-level document posts with the key. Anything else
    // (another frame's own message handler) is dropped unanswered: an answer would reach the
    // page's receiver under an id the page may be waiting on.
    const auto message = strip_bridge_key(text.get(), core.bridge_key);
    if (!message) return g_debug("bridge: a message from outside the app's document refused");
    handle_post(core, std::string(*message));
}

#ifdef QUILLMARK_TEST_HOOKS
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Core*>(data)->view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* core = static_cast<Core*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, core->config.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(core->config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), core);
}

void load_test_hooks(Core& core) {
    for (const auto& a : core.argv)
        if (a == "--automation") core.automation = true;
    // A suite may give the build an updater section of its own (endpoint and key).
    if (const char* section = std::getenv("QUILLMARK_TEST_UPDATER")) {
        json updater = json::parse(section, nullptr, false);
        if (updater.is_object()) core.config.plugins["updater"] = std::move(updater);
    }
    // A suite may shorten the restart's wait for a new process that hangs in its start.
    if (const char* wait = std::getenv("QUILLMARK_TEST_RESTART_WAIT_MS")) {
        const long ms = std::strtol(wait, nullptr, 10);
        if (ms > 0) core.restart_wait = std::chrono::milliseconds(ms);
    }
    if (const char* canned = std::getenv("QUILLMARK_TEST_DIALOG_ANSWERS")) {
        const json answers = json::parse(canned, nullptr, false);
        if (answers.is_array())
            for (const auto& a : answers) core.canned_dialog_answers.push_back(a);
    }
}
#endif

// The window's own icon, drawn from the page's icon so that both always match.
void set_window_icon(Core& core) {
    const std::string& key = core.config.window.icon;
    if (key.empty()) return;
    const auto image = core.assets.asset_get(key);
    if (!image) return g_warning("no window icon: the page has no %s", key.c_str());
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    gdk_pixbuf_loader_set_size(loader.get(), 256, 256);
    GErrorOut error;
    const bool written = gdk_pixbuf_loader_write(
        loader.get(), reinterpret_cast<const guchar*>(image->data()), image->size(), &error);
    // Closed on every path: a loader dropped unclosed complains.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) return g_warning("no window icon: %s", error.message());
    gtk_window_set_icon(GTK_WINDOW(core.window), pixbuf);
}

// The window has closed. The application's background work ends on a thread of its own (the
// worker first runs the commands the page sent), while the loop goes on taking the signals that
// end the session; the loop ends once that work has. The calls under way are asked to stop first,
// so that they end beside it rather than after it.
void window_destroyed(GtkWidget*, gpointer data) {
    std::thread([core = static_cast<Core*>(data)->self.lock()] {
        core->calls.stop();
        core->background.reset();
        core->calls.stop_and_join();
        run_on_main(gtk_main_quit);
    }).detach();
}

void forget_view(GtkWidget*, gpointer data) {
    static_cast<Core*>(data)->view = nullptr;
}

void build_window(Core& core) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, std::string(kScheme).c_str(), serve_asset,
                                           &core, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                std::string(kScheme).c_str());
#ifdef QUILLMARK_TEST_HOOKS
    if (core.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), &core);
    }
#endif

    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    const char* allow[] = {"quillmark://localhost/*", nullptr};
    const std::string host = host_script(core.bridge_key);
    WebKitUserScript* script =
        webkit_user_script_new(host.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
    g_signal_connect(content.get(), "script-message-received::quillmark",
                     G_CALLBACK(script_message), &core);
    webkit_user_content_manager_register_script_message_handler(content.get(), "quillmark");

#ifdef QUILLMARK_TEST_HOOKS
    core.view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content.get(),
        "is-controlled-by-automation", core.automation ? TRUE : FALSE, nullptr));
#else
    core.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                             "user-content-manager", content.get(), nullptr));
#endif
    WebKitSettings* settings = webkit_web_view_get_settings(core.view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Pages of lists and forms gain nothing from a GL compositor, and it costs the web process
    // about a hundred megabytes of layer buffers and shader state (measured on software GL, which
    // is what many desktops without a matching driver and every virtual display get).
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef QUILLMARK_TEST_HOOKS
    // The window benchmark measures the other policy against this one.
    if (const char* policy = std::getenv("QUILLMARK_TEST_ACCELERATION");
        policy && std::string_view(policy) == "always")
        webkit_settings_set_hardware_acceleration_policy(
            settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
#endif
    g_signal_connect(core.view, "decide-policy", G_CALLBACK(decide_policy), &core);
    // An answer that arrives after the window closed finds no view and is dropped.
    g_signal_connect(core.view, "destroy", G_CALLBACK(forget_view), &core);
    g_signal_connect(core.view, "load-changed", G_CALLBACK(load_changed), &core);
    // The page starts loading before the window around it is made: the web process's start-up is
    // the longest step of the whole start, and the window, its icon and showing it run beside it.
    const WindowConfig& w = core.config.window;
    webkit_web_view_load_uri(core.view, (std::string(kOrigin) + "/" + w.page).c_str());

    core.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(core.window), w.title.c_str());
    set_window_icon(core);
    gtk_window_set_default_size(GTK_WINDOW(core.window), w.width, w.height);
    GdkGeometry hints{};
    hints.min_width = w.min_width;
    hints.min_height = w.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(core.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(core.window), GTK_WIDGET(core.view));
    g_signal_connect(core.window, "destroy", G_CALLBACK(window_destroyed), &core);
    watch_close(core);
}

void show_window(Core& core) {
    if (!core.window) return;
    gtk_widget_show_all(core.window);
    // The page holds the window's keyboard focus from the start, whatever the toolkit chose as the
    // window was shown: the first keys typed and the first Tab go to the page, with no click first.
    gtk_widget_grab_focus(GTK_WIDGET(core.view));
    gtk_window_present(GTK_WINDOW(core.window));
}

}  // namespace
}  // namespace detail

void run(AppConfig config, const SetupHook& setup, InvokeHandler handler, int argc, char** argv) {
    // Before any thread: it changes the environment. A restarted process says it has started once
    // its window is made and its set-up (the plan) done; until then the old process stays, and
    // its window is the only one shown until it has handed over.
    StartNotice restarter = StartNotice::take();
    auto core = std::make_shared<detail::Core>(std::move(config), std::move(handler));
    core->self = core;
    core->argv.assign(argv, argv + argc);
    try {
        core->bridge_key = make_bridge_key();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The application failed while running: %s\n", e.what());
        std::fflush(stderr);
        std::_Exit(101);
    }
#ifdef QUILLMARK_TEST_HOOKS
    detail::load_test_hooks(*core);
#endif
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("The application failed while running: cannot open the display\n", stderr);
        std::fflush(stderr);
        std::_Exit(101);
    }
    notify_init(core->config.product_name.c_str());
    detail::build_window(*core);
    if (!restarter.restarted()) detail::show_window(*core);

    App app = core->handle();
    try {
        if (setup) core->background = setup(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                     e.what());
        std::fflush(stderr);
        std::_Exit(101);
    }
    detail::watch_signals(*core);
    restarter.started([core] { detail::show_window(*core); });
    gtk_main();
    detail::end_process(*core);
}

}  // namespace quillmark::shell
