#pragma once
// What must hold for any command name and argument text the page sends: a name of the command
// table gets exactly one answer and any other name none (the shell then answers "Command … not
// found"); no exception gets past the dispatcher and the shared state's lock is never left
// poisoned; an argument the dispatcher refuses stops the call before the shared state is even
// looked up; and a refused call leaves the plan exactly as it was.
//
// An input is the command's name, a line feed and the arguments' JSON text (no line feed: no
// arguments). The text is read as the bridge reads the page's message; what it refuses, or what is
// not an object, never reaches the dispatcher.
//
// Three commands are left out because their bodies act on the machine rather than the plan:
// "save_text_file" writes wherever its path says, "open_file" and "reveal_file" start programs.
// Their arguments are read by the same readers as every other command's. "ai_plan_assistant" is
// answered off the dispatcher, after the relay call (its answer has a rig of its own).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_plan.hpp"
#include "lib/dispatcher.hpp"

namespace quillmark::fuzzing {

class DispatchRig {
  public:
    DispatchRig() {
        // A legacy workspace where the import looks for it, so "quillmark_import" runs for real.
        setenv("HOME", home_.path().c_str(), 1);
        setenv("QUILLMARK_CONFIG_DIR", (home_.path() / "no-config").c_str(), 1);
        const auto data = home_.path() / "Documents" / "Quillmark Workspace" / "metadata";
        std::filesystem::create_directories(data);
        std::ofstream(data / "workspace-db.json")
            << R"({"tasks": [{"id": "t1", "title": "Imported task", "status": "Waiting"}],)"
            << R"( "dumps": [{"id": "d1", "text": "Imported note"}]})";
    }

    std::string check(std::string_view input) {
        const std::size_t feed = input.find('\n');
        const std::string name(input.substr(0, feed));
        const auto args = feed == std::string_view::npos
                              ? nlohmann::json::object()
                              : nlohmann::json::parse(input.substr(feed + 1), nullptr, false);
        if (args.is_discarded() || !args.is_object()) return "";
        if (name == "save_text_file" || name == "open_file" || name == "reveal_file") return "";

        const auto before = plan_rows(true);
        lookups_ = 0;
        std::optional<app::CommandResult> result;
        try {
            result = app::dispatch_command(name, args, context_);
        } catch (const std::exception& e) {
            return std::string("an exception got past the dispatcher: ") + e.what();
        }
        if (state_->poisoned()) return "the lock was left poisoned";

        const bool in_table =
            std::find(kCommands.begin(), kCommands.end(), name) != kCommands.end();
        if (!result) return in_table ? "no answer" : "";
        if (!in_table) return "an answer to a name outside the table";
        if (result->ok()) return "";
        const std::string& error = *result->error;
        if (error.empty()) return "an empty refusal";
        const bool argument_refused = error.starts_with("invalid args `");
        if (argument_refused && lookups_ != 0)
            return "the shared state was looked up before an argument was refused";
        if (plan_rows(false) != before) return "the refusal \"" + error + "\" changed the plan";
        return "";
    }

  private:
    static constexpr std::array<std::string_view, 24> kCommands = {
        "plan_list_tasks",   "plan_create_task",    "plan_update_task", "plan_toggle_timer",
        "plan_delete_task",  "plan_attach_file",    "plan_detach_file", "plan_add_comment",
        "plan_list_notes",   "plan_add_note",       "plan_finish_note", "plan_note_to_task",
        "plan_activity",     "plan_report",         "save_text_file",   "plan_list_routines",
        "plan_save_routine", "plan_delete_routine", "open_file",        "reveal_file",
        "mcp_command",       "updates_enabled",     "quillmark_status", "quillmark_import",
    };

    // The plan's rows, read on the shared connection outside any command; put back first when
    // asked.
    std::vector<std::string> plan_rows(bool restore) {
        std::vector<std::string> rows;
        state_->run_locked([&](SQLite::Database& db) {
            if (restore) image_.restore(db);
            rows = snapshot(db);
            return nullptr;
        });
        return rows;
    }

    TempFolder home_;
    PlanImage image_ = seeded_plan_image();
    std::shared_ptr<app::AppState> state_ = std::make_shared<app::AppState>(image_.open());
    shell::AppConfig config_;
    int lookups_ = 0;
    app::DispatchContext context_{[this] {
                                      ++lookups_;
                                      return state_;
                                  },
                                  &config_};
};

}  // namespace quillmark::fuzzing
