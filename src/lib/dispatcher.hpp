#pragma once
// Maps the page's command names and JSON arguments to the command bodies.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/app_state.hpp"
#include "desktop/command_worker.hpp"
#include "shell/app.hpp"

namespace quillmark::app {

struct DispatchContext {
    // The registered shared state, or null.
    std::function<std::shared_ptr<AppState>()> state;
    const shell::AppConfig* config = nullptr;
};

// Runs one synchronous command: its value or error text; nothing when the name is not one of
// the application's commands (the asynchronous "ai_plan_assistant" included).
std::optional<CommandResult> dispatch_command(std::string_view name, const nlohmann::json& args,
                                              const DispatchContext& context);

// The shell's handler for application commands; false for a name outside the table. The plan's
// commands are queued on `worker` and answered from there; the others answer at once.
bool invoke_handler(shell::Invocation& invocation, CommandWorker* worker);

}  // namespace quillmark::app
