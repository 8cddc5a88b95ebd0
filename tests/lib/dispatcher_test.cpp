// The command dispatcher on raw JSON arguments against a real plan file.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/error.hpp"
#include "desktop/routine_arg.hpp"
#include "desktop/task_patch_arg.hpp"
#include "lib/callbacks.hpp"
#include "lib/dispatcher.hpp"
#include "lib/system_commands.hpp"
#include "support/plan_file.hpp"

namespace quillmark::app {
namespace {

using nlohmann::json;

// Runs commands through dispatch_command as the page would, with JSON text as arguments and a real
// plan file behind the state. call() does the dispatch, and refusal() and value() build on it for
// the failing and the succeeding case. Tests may change config_ or context_ between calls, and
// later calls see the change.
class Dispatcher : public ::testing::Test {
  protected:
    // The context gets a function that reads state_ at each call and a pointer to config_, not
    // copies, so both members must live as long as the context is used.
    Dispatcher()
        : state_(std::make_shared<app::AppState>(file_.open())),
          context_{[this] { return state_; }, &config_} {}

    // An empty optional means no command has this name; a command that ran or refused its
    // arguments gives a result. Malformed JSON in args throws here, before dispatching.
    std::optional<app::CommandResult> call(std::string_view name, const char* args) {
        return dispatch_command(name, json::parse(args), context_);
    }
    // The error text of a call that must fail.
    std::string refusal(std::string_view name, const char* args) {
        // The two bracketed texts stand for outcomes that are not refusals. They match no expected
        // message, so a comparison fails and shows which outcome occurred.
        auto r = call(name, args);
        if (!r) return "<not found>";
        return r->error.value_or("<succeeded>");
    }
    // A failed call is reported but does not stop the test. The caller then gets JSON null, which
    // equals the answer of commands that return nothing, so the expectation inside is what catches
    // the failure.
    json value(std::string_view name, const char* args) {
        auto r = call(name, args);
        EXPECT_TRUE(r && r->ok()) << name << " " << args << ": "
                                  << (r ? r->error.value_or("") : "not found");
        // The answer goes through its text form and is parsed again, so tests compare what that
        // text carries. The result is moved from here, so it must not be read afterwards.
        return r && r->ok() ? json::parse(app::answer_text(std::move(*r))) : json();
    }

    // Must stay declared before state_: members are built in declaration order, and state_ opens
    // its connection from this file. Destruction runs in reverse, so the file outlasts the state.
    plan::testing::PlanFile file_;
    std::shared_ptr<app::AppState> state_;
    shell::AppConfig config_;
    DispatchContext context_;
};

// The error names the command, the key and the reason. Integers must be written as integers, so
// 5.0 and 5e0 fail, and 9223372036854775808 fails as one above the largest i64. Keys match by
// exact spelling: ID and file_id count as missing, not as wrong.
TEST_F(Dispatcher, RefusesArgumentsOfTheWrongKindWithTheEnvelope) {
    const struct {
        const char* name;
        const char* args;
        const char* error;
    } cases[] = {
        {"plan_delete_task", R"({"id": "5"})",
         "invalid args `id` for command `plan_delete_task`: invalid type: string \"5\", expected "
         "i64"},
        {"plan_delete_task", R"({"id": 5.0})",
         "invalid args `id` for command `plan_delete_task`: invalid type: floating point `5.0`, "
         "expected i64"},
        {"plan_delete_task", R"({"id": 5e0})",
         "invalid args `id` for command `plan_delete_task`: invalid type: floating point `5.0`, "
         "expected i64"},
        {"plan_delete_task", R"({"id": null})",
         "invalid args `id` for command `plan_delete_task`: invalid type: null, expected i64"},
        {"plan_delete_task", R"({})",
         "invalid args `id` for command `plan_delete_task`: command plan_delete_task missing "
         "required key id"},
        {"plan_delete_task", R"({"ID": 5})",
         "invalid args `id` for command `plan_delete_task`: command plan_delete_task missing "
         "required key id"},
        {"plan_report", R"({"from": 9223372036854775808, "to": 0})",
         "invalid args `from` for command `plan_report`: invalid value: integer "
         "`9223372036854775808`, expected i64"},
        {"plan_report", R"({"from": 0})",
         "invalid args `to` for command `plan_report`: command plan_report missing required key "
         "to"},
        {"plan_create_task", R"({"title": 5})",
         "invalid args `title` for command `plan_create_task`: invalid type: integer `5`, expected "
         "a string"},
        {"plan_create_task", R"({"title": null})",
         "invalid args `title` for command `plan_create_task`: invalid type: null, expected a "
         "string"},
        {"plan_create_task", R"({})",
         "invalid args `title` for command `plan_create_task`: command plan_create_task missing "
         "required key title"},
        {"plan_create_task", R"({"title": "x", "bucket": 3})",
         "invalid args `bucket` for command `plan_create_task`: invalid type: integer `3`, "
         "expected a string"},
        {"plan_create_task", R"({"title": "x", "project": ["a"]})",
         "invalid args `project` for command `plan_create_task`: invalid type: sequence, expected "
         "a string"},
        {"plan_activity", R"({"limit": "7"})",
         "invalid args `limit` for command `plan_activity`: invalid type: string \"7\", expected "
         "i64"},
        {"plan_activity", R"({"limit": 7.5})",
         "invalid args `limit` for command `plan_activity`: invalid type: floating point `7.5`, "
         "expected i64"},
        {"plan_detach_file", R"({"id": 1, "file_id": 2})",
         "invalid args `fileId` for command `plan_detach_file`: command plan_detach_file missing "
         "required key fileId"},
        {"plan_update_task", R"({"id": 1})",
         "invalid args `patch` for command `plan_update_task`: command plan_update_task missing "
         "required key patch"},
        {"plan_save_routine", R"({})",
         "invalid args `routine` for command `plan_save_routine`: command plan_save_routine "
         "missing required key routine"},
        {"open_file", R"({"path": true})",
         "invalid args `path` for command `open_file`: invalid type: boolean `true`, expected a "
         "string"},
        {"save_text_file", R"({"path": "/tmp/x.md"})",
         "invalid args `contents` for command `save_text_file`: command save_text_file missing "
         "required key contents"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.name, c.args), c.error) << c.name << " " << c.args;
    // The table includes creations with a good title and a bad bucket or project. An empty list
    // shows that the arguments are checked before anything is written.
    EXPECT_EQ(value("plan_list_tasks", "{}"), json::array()) << "a refused call changed the plan";
}

TEST_F(Dispatcher, StructuredArgumentsCarryTheirReadersReason) {
    const struct {
        const char* name;
        const char* key;
        const char* args;
        // The same value as under key in args, but passed straight to the reader. A change to one
        // needs the same change to the other.
        json bad;
    } cases[] = {
        {"plan_update_task", "patch", R"({"id": 1, "patch": "x"})", "x"},
        {"plan_update_task", "patch", R"({"id": 1, "patch": [1, 2, 3]})", {1, 2, 3}},
        {"plan_save_routine", "routine", R"({"routine": 5})", 5},
    };
    for (const auto& c : cases) {
        std::string reason;
        // The expected reason is taken from the reader itself, so rewording its messages does not
        // break this test; only the envelope around the reason is fixed here.
        try {
            if (std::string_view(c.name) == "plan_update_task")
                app::parse_task_patch(c.bad);
            else
                app::routine_from_json(c.bad);
        } catch (const Error& e) {
            reason = e.what();
        }
        // If the reader accepted the value, reason would still be empty and the comparison below
        // would test the envelope alone.
        ASSERT_FALSE(reason.empty()) << c.args;
        EXPECT_EQ(refusal(c.name, c.args), "invalid args `" + std::string(c.key) +
                                               "` for command `" + c.name + "`: " + reason);
    }
}

TEST_F(Dispatcher, AcceptsTheBoundariesAndOptionalForms) {
    // The largest value is read and reaches the body, which judges the period itself.
    EXPECT_EQ(refusal("plan_report", R"({"from": 9223372036854775807, "to": 9223372036854775807})"),
              "The report period is empty.");
    EXPECT_TRUE(value("plan_report", R"({"from": -9223372036854775808, "to": -5})").is_object());

    // For an optional key, null means the same as leaving it out, and the defaults apply. For a
    // required key such as title, null is refused.
    for (const char* args :
         {R"({"title": "Call the bank"})", R"({"title": "Call the bank", "bucket": null})"}) {
        const json task = value("plan_create_task", args);
        EXPECT_EQ(task["bucket"], "today") << args;
        EXPECT_EQ(task["project"], "") << args;
    }
    const json task =
        value("plan_create_task", R"({"title": "Write", "bucket": "backlog", "project": "Home"})");
    EXPECT_EQ(task["bucket"], "backlog");
    EXPECT_EQ(task["project"], "Home");
    // The body, not the dispatcher, checks values.
    EXPECT_EQ(refusal("plan_create_task", R"({"title": ""})"), "Give the task a name.");

    for (const char* args : {"{}", R"({"limit": null})", R"({"limit": 7})"})
        EXPECT_TRUE(value("plan_activity", args).is_array()) << args;
    // Three tasks exist by now, and the limit cuts the list to one entry.
    EXPECT_EQ(value("plan_activity", R"({"limit": 1})").size(), 1u);

    // Keys the command does not read are ignored.
    const std::string del =
        R"({"id": )" + std::to_string(task["id"].get<int64_t>()) + R"(, "force": true})";
    // The id is known only at run time, so the arguments are assembled as text. Success with
    // nothing to return is answered as null.
    EXPECT_EQ(value("plan_delete_task", del.c_str()), nullptr);
    // Three tasks were created and one deleted; the call with the empty title added none.
    EXPECT_EQ(value("plan_list_tasks", "{}").size(), 2u);
}

// Names are not trimmed, case-folded or completed from a prefix. The last line is the control: the
// exact spelling is found, so the misses come from the spelling.
TEST_F(Dispatcher, NamesMatchExactly) {
    for (const char* name : {"Plan_list_tasks", "plan_list_tasks ", " plan_list_tasks", "plan_list",
                             "", "ai_plan_assistant"})
        EXPECT_FALSE(call(name, "{}")) << '"' << name << '"';
    EXPECT_TRUE(call("plan_list_tasks", "{}"));
}

TEST_F(Dispatcher, ReadsArgumentsBeforeLookingUpTheState) {
    // Stands for a state that is not there. The order of checks becomes visible: a bad id is
    // reported as such, and only readable arguments lead to the message about the state.
    context_.state = [] { return std::shared_ptr<app::AppState>(); };
    EXPECT_EQ(refusal("plan_delete_task", R"({"id": "x"})"),
              "invalid args `id` for command `plan_delete_task`: invalid type: string \"x\", "
              "expected i64");
    EXPECT_EQ(refusal("plan_delete_task", R"({"id": 1})"),
              "state not managed for field `state` on command `plan_delete_task`");
    // Commands without the state do not need it.
    EXPECT_TRUE(call("updates_enabled", "{}")->ok());
}

TEST_F(Dispatcher, SystemCommands) {
    EXPECT_EQ(value("updates_enabled", "{}"), false);
    // The presence of the updater entry decides, not its content: an empty object is enough to
    // turn the answer to true.
    config_.plugins["updater"] = json::object();
    EXPECT_EQ(value("updates_enabled", "{}"), true);

    // The command answers with the path of the running program, here the test binary, which Linux
    // exposes through this link.
    EXPECT_EQ(value("mcp_command", "{}"), std::filesystem::read_symlink("/proc/self/exe").string());

    // The folder is pasted into the JSON without escaping, which works as long as its path holds
    // no quotes or backslashes. The gone subfolder is never created, so the file cannot exist.
    const std::string gone = R"({"path": ")" + file_.folder() + R"(/gone/report.pdf"})";
    EXPECT_EQ(refusal("open_file", gone.c_str()), MOVED_FILE_TEXT);

    const std::string saved = file_.folder() + "/Report.md";
    const std::string args = R"({"path": ")" + saved + R"(", "contents": "# Week"})";
    EXPECT_EQ(value("save_text_file", args.c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

// Only an empty project falls back to the fixed word. Two spaces count as a project, and markup
// characters pass through unescaped, so whoever displays the body receives them raw.
TEST(ReminderBody, IsTheProjectOrReminder) {
    const struct {
        const char* project;
        const char* body;
    } cases[] = {{"Work", "Work"}, {"", "Reminder"}, {"  ", "  "}, {"<b>&", "<b>&"}};
    for (const auto& c : cases) {
        plan::Task task;
        task.project = c.project;
        EXPECT_EQ(reminder_body(task), c.body) << '"' << c.project << '"';
    }
}

}  // namespace
}  // namespace quillmark::app
