#include "lib/dispatcher.hpp"

#include <cstdlib>
#include <map>
#include <stop_token>
#include <string>

#include "assistant/assistant_command.hpp"
#include "common/error.hpp"
#include "desktop/commands.hpp"
#include "desktop/legacy_commands.hpp"
#include "desktop/routine_arg.hpp"
#include "desktop/task_patch_arg.hpp"
#include "lib/startup_probe.hpp"
#include "lib/system_commands.hpp"
#include "shell/args.hpp"

namespace quillmark::app {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr std::string_view kAssistant = "ai_plan_assistant";

// The arguments of one call, read by key and kind in the table's order.
struct Call {
    std::string_view name;
    const json& args;
    const DispatchContext& context;

    std::int64_t integer(std::string_view key) const { return shell::arg_integer(args, name, key); }
    std::string text(std::string_view key) const { return shell::arg_text(args, name, key); }
    std::optional<std::string> optional_text(std::string_view key) const {
        return shell::arg_optional_text(args, name, key);
    }
    std::optional<std::int64_t> optional_integer(std::string_view key) const {
        return shell::arg_optional_integer(args, name, key);
    }
    // A structured argument whose reader throws quillmark::Error with its own reason.
    template <class Reader>
    auto structured(std::string_view key, Reader read) const {
        const json& value = shell::arg_any(args, name, key);
        try {
            return read(value);
        } catch (const Error& e) {
            throw Error(shell::invalid_args(name, key, e.what()));
        }
    }
    // Looked up after every argument was read.
    AppState& state() const {
        std::shared_ptr<AppState> s = context.state ? context.state() : nullptr;
        if (!s)
            throw Error("state not managed for field `state` on command `" + std::string(name) +
                        "`");
        return *s;
    }
};

CommandResult none() {
    return CommandResult::success(nullptr);
}

using Handler = CommandResult (*)(const Call&);

// Where a command runs: the plan's commands on the worker, in the order they arrive; commands that
// need no plan answer at once on the window's thread.
enum class Place { Worker, Window };

struct Command {
    template <class Body>
    Command(Body body, Place where = Place::Worker) : run(body), place(where) {}
    Handler run;
    Place place;
};

template <class Body>
Command on_window(Body body) {
    return Command(body, Place::Window);
}

// Commands whose only input is the shared state, or an "id" and the state.
template <CommandResult (*Body)(AppState&)>
CommandResult state_only(const Call& c) {
    return Body(c.state());
}
template <CommandResult (*Body)(int64_t, AppState&)>
CommandResult by_id(const Call& c) {
    const auto id = c.integer("id");
    return Body(id, c.state());
}

const std::map<std::string_view, Command>& command_table() {
    static const std::map<std::string_view, Command> table{
        {"plan_list_tasks", state_only<plan_list_tasks>},
        {"plan_create_task",
         [](const Call& c) {
             auto title = c.text("title");
             auto bucket = c.optional_text("bucket");
             auto project = c.optional_text("project");
             return plan_create_task(title, bucket, project, c.state());
         }},
        {"plan_update_task",
         [](const Call& c) {
             auto id = c.integer("id");
             auto patch = c.structured("patch", parse_task_patch);
             return plan_update_task(id, patch, c.state());
         }},
        {"plan_toggle_timer", by_id<plan_toggle_timer>},
        {"plan_delete_task", by_id<plan_delete_task>},
        {"plan_attach_file",
         [](const Call& c) {
             auto id = c.integer("id");
             auto path = c.text("path");
             return plan_attach_file(id, path, c.state());
         }},
        {"plan_detach_file",
         [](const Call& c) {
             auto id = c.integer("id");
             auto file_id = c.integer("fileId");
             return plan_detach_file(id, file_id, c.state());
         }},
        {"plan_add_comment",
         [](const Call& c) {
             auto id = c.integer("id");
             auto body = c.text("body");
             return plan_add_comment(id, body, c.state());
         }},
        {"plan_list_notes", state_only<plan_list_notes>},
        {"plan_add_note",
         [](const Call& c) {
             auto body = c.text("body");
             return plan_add_note(body, c.state());
         }},
        {"plan_finish_note", by_id<plan_finish_note>},
        {"plan_note_to_task", by_id<plan_note_to_task>},
        {"plan_activity",
         [](const Call& c) {
             auto limit = c.optional_integer("limit");
             return plan_activity(limit, c.state());
         }},
        {"plan_report",
         [](const Call& c) {
             auto from = c.integer("from");
             auto to = c.integer("to");
             return plan_report(from, to, c.state());
         }},
        {"save_text_file", on_window([](const Call& c) {
             auto path = c.text("path");
             auto contents = c.text("contents");
             return save_text_file(path, contents);
         })},
        {"plan_list_routines", state_only<plan_list_routines>},
        {"plan_save_routine",
         [](const Call& c) {
             auto routine = c.structured("routine", routine_from_json);
             return plan_save_routine(routine, c.state());
         }},
        {"plan_delete_routine", by_id<plan_delete_routine>},
        {"open_file", on_window([](const Call& c) {
             auto path = c.text("path");
             return open_file(path), none();
         })},
        {"reveal_file", on_window([](const Call& c) {
             auto path = c.text("path");
             return reveal_file(path), none();
         })},
        {"mcp_command", on_window([](const Call&) {
             return CommandResult::success(ordered_json(mcp_command()));
         })},
        {"updates_enabled", on_window([](const Call& c) {
             return CommandResult::success(
                 ordered_json(c.context.config && updates_enabled(*c.context.config)));
         })},
        {"quillmark_status", state_only<quillmark_status>},
        {"quillmark_import", state_only<quillmark_import>},
    };
    return table;
}

void answer(const shell::Responder& responder, CommandResult&& result) {
    if (result.ok())
        responder.resolve_text(answer_text(std::move(result)));
    else
        responder.reject(*result.error);
}

// Runs `body`, which answers the page; an exception it lets through (a failure that poisons the
// shared state, a relay call that fails) is still answered, with its text.
template <class Body>
void answer_or_reject(const shell::Responder& responder, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        responder.reject(e.what());
    }
}

// Runs one command of the table and answers it.
void run_and_answer(const shell::Invocation& invocation, const std::shared_ptr<AppState>& state) {
    const DispatchContext context{[state] { return state; }, &invocation.app.config()};
    answer_or_reject(invocation.responder, [&] {
        answer(invocation.responder, *dispatch_command(invocation.cmd, invocation.args, context));
    });
#ifdef QUILLMARK_TEST_HOOKS
    note_answered(invocation.cmd);
#endif
}

// Test builds only: QUILLMARK_TEST_COMMANDS_ON_WINDOW runs the plan's commands on the window's
// thread as they once ran, the baseline of the main-loop benchmark.
bool commands_on_window() {
#ifdef QUILLMARK_TEST_HOOKS
    static const bool on_window = std::getenv("QUILLMARK_TEST_COMMANDS_ON_WINDOW") != nullptr;
    return on_window;
#else
    return false;
#endif
}

}  // namespace

std::optional<CommandResult> dispatch_command(std::string_view name, const json& args,
                                              const DispatchContext& context) {
    const auto& table = command_table();
    const auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    // An argument that could not be read, and the refusal of a body outside the shared state,
    // become the answer's text; the plan's bodies answer theirs under the state's lock.
    return plan::answer_or_refusal<CommandResult>([&] {
        return it->second.run(Call{name, args, context});
    });
}

bool invoke_handler(shell::Invocation& invocation, CommandWorker* worker) {
    if (invocation.cmd == kAssistant) {
        // The relay call may take many seconds; it runs off the event loop and answers when done.
        const shell::App app = invocation.app;
        app.start_call([invocation = std::move(invocation)](std::stop_token stop) {
            answer_or_reject(invocation.responder, [&] {
                const json& request = shell::arg_any(invocation.args, kAssistant, "request");
                invocation.responder.resolve(
                    assistant::ai_plan_assistant(request, std::move(stop)));
            });
        });
        return true;
    }
    const auto found = command_table().find(invocation.cmd);
    if (found == command_table().end()) return false;
    if (found->second.place == Place::Window || !worker) {
        // Without a worker there is no state: a plan command answers that it is not managed.
        run_and_answer(invocation, nullptr);
    } else if (commands_on_window()) {
        run_and_answer(invocation, worker->state());
    } else {
        worker->post([invocation = std::move(invocation)](const std::shared_ptr<AppState>& state) {
            run_and_answer(invocation, state);
        });
    }
    return true;
}

}  // namespace quillmark::app
