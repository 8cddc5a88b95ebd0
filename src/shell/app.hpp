#pragma once
// The desktop shell: one GTK window with a WebKit view showing the embedded page under
// quillmark://localhost, the page bridge, events to the page and the framework's services.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/call_threads.hpp"
#include "shell/config.hpp"
#include "shell/resources.hpp"
#include "shell/state.hpp"

namespace quillmark::shell {

namespace detail {
struct Core;
struct Pending;
}  // namespace detail

// A handle on the running application; copies share it and may be used from any thread.
class App {
  public:
    explicit App(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    const AppConfig& config() const;
    StateRegistry& state() const;
    ResourceTable& resources() const;
    // Calls a callback the page registered, with one JSON payload; any thread.
    void callback(std::int64_t callback, const nlohmann::json& payload) const;
    // Sends an event to every listener of the page; any thread. Fails only for an invalid name.
    void emit(std::string_view event, const nlohmann::json& payload) const;
    // Shows a desktop notification; any thread. Returns false when it could not be shown.
    bool notify(std::string_view title, std::string_view body) const;
    // Runs a call that blocks for long on a thread of its own; any thread. The call is asked to
    // stop, and waited for, once the window has closed.
    void start_call(CallThreads::Call call) const;

  private:
    std::shared_ptr<detail::Core> core_;
};

// The one answer of one invoke. Copies share it; the first resolve/reject wins and the rest are
// ignored; an invoke whose every copy is dropped unanswered is rejected. Any thread.
class Responder {
  public:
    explicit Responder(std::shared_ptr<detail::Pending> pending) : pending_(std::move(pending)) {}
    void resolve(const nlohmann::json& value) const;
    // Resolves with a value already written as JSON text.
    void resolve_text(const std::string& json_text) const;
    void reject(std::string_view message) const;

  private:
    std::shared_ptr<detail::Pending> pending_;
};

struct Invocation {
    std::string cmd;
    nlohmann::json args;  // always an object
    Responder responder;
    App app;
};

// Handles an application command; false when the name is not one of its commands.
using InvokeHandler = std::function<bool(Invocation&)>;

// The application's work beside the window, as the setup hook hands it over. It is released once
// the window has closed, before the process ends, so that its threads are stopped and joined (on a
// thread of the shell's, while the event loop still runs; the desktop session's end does not wait
// past its bound for it).
class Background {
  public:
    virtual ~Background() = default;
    // The page closes the window dropping what it has asked for and not yet had done (the user
    // chose to lose it): the work not begun is dropped, and the work under way stops waiting for
    // others, so that nothing of it is done once the window has gone and the process ends at once.
    // Main thread, while the window stands.
    virtual void drop_queued() = 0;
};

// Runs once on the event-loop thread after the window exists and before any command is served;
// throws to fail (its text is reported and the process ends with status 101). What it returns owns
// the application's background work.
using SetupHook = std::function<std::shared_ptr<Background>(App&)>;

// True for names made only of letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

// Runs the application until the window is closed, then ends the process with status 0. A page that
// listens for "close-requested" is asked first when the user closes the window, and closes it
// itself through window.close; SIGTERM, SIGINT and SIGHUP end the session, told to a page that
// listens for "session-ending", and end the process with status 0 within a bound (services.cpp).
[[noreturn]] void run(AppConfig config, const SetupHook& setup, InvokeHandler handler, int argc,
                      char** argv);

}  // namespace quillmark::shell
