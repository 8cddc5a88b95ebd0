// The framework's own services that the page calls by "service.command" names. Each name must be on
// the window's permission list; a permitted name that is not here answers "Command {name} not
// found". Arguments are one JSON object; the answer is the value shown.
//
//   app.version, app.identifier   {}                                      the text
//   event.listen                  {"event", "target": {"kind": "Any"},    the listener's id
//                                  "handler": callback id}
//   event.unlisten                {"event", "eventId"}                    null
//   event.emit                    {"event", "payload"}                    null
//   dialog.open, dialog.save      {"options": {...}}                      a path, paths, or null
//   updater.check                 {"headers": {}}                         null, or the offer
//   updater.download_and_install  {"rid", "onEvent": channel id}          null once installed
//   process.restart               {} or {"dropQueued": true}              null once the new one
//                                                                         has started; the window
//                                                                         then closes as
//                                                                         window.close closes it,
//                                                                         dropQueued alike;
//                                                                         rejected, with why, when
//                                                                         it cannot start or the
//                                                                         window closes first
//   resources.close               {"rid"}                                 null
//   window.close                  {} or {"dropQueued": true}              null; the window closes
//                                                                         without asking the page,
//                                                                         after the commands sent
//                                                                         before it have run; with
//                                                                         dropQueued, those not
//                                                                         begun are dropped and
//                                                                         the one under way stops
//                                                                         waiting for others
//                                                                         (Background::drop_queued)
//
// Events the shell itself sends (each listener's callback gets {"event", "id", "payload"}):
//   "close-requested" (payload null): the user closed the window (the window manager's close) and
//   the page listens for it. The window stays: the page saves what it holds, then closes it with
//   window.close, or keeps it and shows what is unsaved; closing again sends the event again. A
//   page that has not run the event's delivery within CloseRequests::kDeliveryWait (hung), or
//   whose web process has gone, does not hold the window (window_close.cpp).
//   "session-ending" (payload null): the desktop session is ending (SIGTERM, SIGINT or SIGHUP:
//   logout, shutdown, a kill) and the page listens for it. Nobody is there to ask: the page saves
//   what it holds, shows no dialog, and closes the window with window.close. The process ends once
//   the window has closed, or SessionEnd::kBound after the signal whatever the page does; a page
//   that cannot take the event (none listening, its process gone) does not hold the window, and a
//   second signal ends the process at once (session_end.hpp).
// The application sends its own ("plan-updated") through App::emit.
#include "common/error.hpp"
#include "shell/args.hpp"
#include "shell/core.hpp"

namespace quillmark::shell::detail {

using nlohmann::json;

namespace {

std::int64_t listen(Core& core, const std::string& event, std::int64_t handler) {
    std::lock_guard lock(core.listeners_mutex);
    const std::int64_t id = core.next_event_id++;
    core.listeners.push_back({id, event, handler});
    return id;
}

void unlisten(Core& core, const std::string& event, std::int64_t id) {
    std::lock_guard lock(core.listeners_mutex);
    std::erase_if(core.listeners,
                  [&](const Listener& l) { return l.id == id && l.event == event; });
}

std::string event_arg(const json& args, const std::string& cmd) {
    std::string event = arg_text(args, cmd, "event");
    if (!valid_event_name(event))
        throw Error(invalid_args(
            cmd, "event",
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    return event;
}

// Whether the page leaves the window dropping what it asked for and has not had done.
bool drops_queued(const json& args, const std::string& cmd) {
    return arg_optional_bool(args, cmd, "dropQueued").value_or(false);
}

}  // namespace

void handle_service(Core& core, const std::string& cmd, const json& args,
                    const Responder& responder) {
    if (!core.config.permissions.contains(cmd))
        return responder.reject(cmd + " not allowed on window \"" + core.config.window.label +
                                "\": it is not on the window's permission list");
    if (cmd == "app.version") return responder.resolve(json(core.config.version));
    if (cmd == "app.identifier") return responder.resolve(json(core.config.identifier));
    if (cmd == "event.listen") {
        const std::string event = event_arg(args, cmd);
        const std::int64_t handler = arg_integer(args, cmd, "handler");
        return responder.resolve(json(listen(core, event, handler)));
    }
    if (cmd == "event.unlisten") {
        const std::string event = event_arg(args, cmd);
        unlisten(core, event, arg_integer(args, cmd, "eventId"));
        return responder.resolve(json(nullptr));
    }
    if (cmd == "event.emit") {
        const std::string event = event_arg(args, cmd);
        const auto payload = args.find("payload");
        core.handle().emit(event, payload == args.end() ? json(nullptr) : *payload);
        return responder.resolve(json(nullptr));
    }
    if (cmd == "dialog.open" || cmd == "dialog.save") {
        const auto options = args.find("options");
        return open_dialog(
            core, cmd == "dialog.save",
            options == args.end() || !options->is_object() ? json::object() : *options, responder);
    }
    if (cmd == "process.restart") return restart_process(core, drops_queued(args, cmd), responder);
#ifdef QUILLMARK_HAS_UPDATER
    if (cmd.starts_with("updater.") && handle_updater(core, cmd, args, responder)) return;
#endif
    if (cmd == "window.close") {
        if (drops_queued(args, cmd)) drop_queued_work(core);
        responder.resolve(json(nullptr));
        return close_window(core);
    }
    if (cmd == "resources.close") {
        const std::int64_t rid = arg_integer(args, cmd, "rid");
        if (!core.resources.close(rid))
            throw Error("resource id " + std::to_string(rid) + " is invalid");
        return responder.resolve(json(nullptr));
    }
    responder.reject("Command " + cmd + " not found");
}

}  // namespace quillmark::shell::detail
