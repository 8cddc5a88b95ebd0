// Several `quillmark --mcp` processes on one plan file at once: they all start, a timer that they
// stop together is counted once, and calls refused among accepted ones leave nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/Transaction.h>

#include <nlohmann/json.hpp>

#include "run_process.hpp"
#include "serving_process.hpp"
#include "support/plan_file.hpp"
#include "support/processes.hpp"

namespace {

using namespace quillmark::plan::testing;
namespace fs = std::filesystem;

// The environment that points a server at `data`/com.brindlex.quillmark/quillmark.sqlite.
std::vector<std::string> server_env(const std::string& data) {
    return {"HOME=" + data, "XDG_DATA_HOME=" + data, "TZ=UTC0"};
}

std::string plan_path(const std::string& data) {
    return data + "/com.brindlex.quillmark/quillmark.sqlite";
}

// ---- Starting together ----

enum class FileKind { New, Current, Older };

// Lays out the plan file of that kind: none at all; one a server already made; one of an earlier
// version, in the default rollback journal, whose tasks lack the three added columns.
void prepare(FileKind kind, const std::string& data) {
    fs::create_directories(data + "/com.brindlex.quillmark");
    if (kind == FileKind::Current) {
        ASSERT_EQ(run_process({"quillmark", "--mcp"}, server_env(data), "", data).exit_status, 0);
    } else if (kind == FileKind::Older) {
        SQLite::Database old(plan_path(data), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec(
            "CREATE TABLE tasks (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
            "notes TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'todo', priority TEXT "
            "NOT NULL DEFAULT 'normal', bucket TEXT NOT NULL DEFAULT 'today', project TEXT NOT "
            "NULL DEFAULT '', estimate_minutes INTEGER, tracked_seconds INTEGER NOT NULL DEFAULT "
            "0, timer_started_at INTEGER, due_at INTEGER, sort_order REAL NOT NULL DEFAULT 0, "
            "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, completed_at INTEGER, "
            "external_id TEXT UNIQUE);"
            "INSERT INTO tasks (title, created_at, updated_at) VALUES ('kept', 1, 1)");
    }
}

class StartingTogether : public ::testing::TestWithParam<FileKind> {};

TEST_P(StartingTogether, EightServersStartingAtOnceAllStart) {
    constexpr int kRounds = 20, kServers = 8;
    PlanFile scratch;
    for (int round = 0; round < kRounds; ++round) {
        const std::string data = scratch.folder() + "/round" + std::to_string(round);
        prepare(GetParam(), data);
        std::vector<Child> servers;
        StartGate gate;  // closed before the servers are waited for, should the test leave early
        for (int s = 0; s < kServers; ++s) {
            const std::string own = data + "/server" + std::to_string(s);
            fs::create_directories(own);
            servers.emplace_back([&, own] {
                gate.wait();
                const ProcessResult result =
                    run_process({"quillmark", "--mcp"}, server_env(data), "", own);
                return result.exit_status == 0 ? std::string("started") : result.err;
            });
        }
        gate.open();
        for (int s = 0; s < kServers; ++s) {
            EXPECT_EQ(servers[s].result(), "started") << "round " << round << ", server " << s;
        }
        SQLite::Database db(plan_path(data));
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM pragma_table_info('tasks')"), 19);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 9);
        if (GetParam() == FileKind::Older) {
            EXPECT_EQ(scalar(db, "SELECT count(*) FROM tasks WHERE title = 'kept'"), 1);
        }
    }
}

std::string kind_name(const ::testing::TestParamInfo<FileKind>& info) {
    switch (info.param) {
        case FileKind::New:
            return "New";
        case FileKind::Current:
            return "Current";
        case FileKind::Older:
            return "Older";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(Files, StartingTogether,
                         ::testing::Values(FileKind::New, FileKind::Current, FileKind::Older),
                         kind_name);

// ---- Calls at the same moment ----

// One "tools/call" request line.
std::string tool_call(const std::string& name, const nlohmann::json& arguments) {
    return nlohmann::json{{"jsonrpc", "2.0"},
                          {"id", 1},
                          {"method", "tools/call"},
                          {"params", {{"name", name}, {"arguments", arguments}}}}
        .dump();
}

int64_t wall_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Servers on one new plan file, each handed its call at the same moment.
class ServerGroup {
  public:
    explicit ServerGroup(int count) {
        const std::string data = scratch_.folder() + "/data";
        for (int s = 0; s < count; ++s) {
            servers_.push_back(std::make_unique<ServingProcess>(server_env(data)));
        }
        // The first server has made the file by the time it answers.
        servers_[0]->ask(tool_call("list_notes", nlohmann::json::object()));
        db_.emplace(plan_path(data));
    }

    SQLite::Database& db() { return *db_; }
    ServingProcess& operator[](std::size_t s) { return *servers_[s]; }

    // Creates a task through the first server, before any call goes out at once; answers its id.
    int64_t create_task(const std::string& title) {
        return nlohmann::json::parse(servers_[0]->ask(
            tool_call("create_task", {{"title", title}})))["result"]["structuredContent"]["id"];
    }

    // Sends calls[s] to server s while the test holds the write lock, so that all of them are under
    // way before any of them can write: a server that read the plan before it held the lock would
    // decide from the same stored state as the others. Answers the replies in the servers' order.
    std::vector<nlohmann::json> all_at_once(const std::vector<std::string>& calls) {
        {
            SQLite::Transaction writer(*db_, SQLite::TransactionBehavior::IMMEDIATE);
            for (std::size_t s = 0; s < servers_.size(); ++s) servers_[s]->send(calls[s]);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::vector<nlohmann::json> replies;
        for (auto& server : servers_) replies.push_back(nlohmann::json::parse(server->reply()));
        return replies;
    }

  private:
    PlanFile scratch_;
    std::vector<std::unique_ptr<ServingProcess>> servers_;
    std::optional<SQLite::Database> db_;
};

// The tool's answer, or "error: " and its text.
std::string outcome_of(const nlohmann::json& reply) {
    const nlohmann::json result = reply.value("result", nlohmann::json::object());
    if (result.value("isError", false)) {
        return "error: " + result["content"][0]["text"].get<std::string>();
    }
    if (result.contains("structuredContent")) return result["structuredContent"].dump();
    return reply.dump();
}

// ---- One timer, several servers ----

TEST(OneTimerSeveralServers, StoppedTogetherItCountsItsTimeOnce) {
    constexpr int kServers = 4, kCycles = 5;
    ServerGroup servers(kServers);
    SQLite::Database& db = servers.db();
    const int64_t id = servers.create_task("Shared");

    std::vector<std::string> failures;
    const auto all_at_once = [&](const std::vector<std::string>& calls) {
        for (const nlohmann::json& answer : servers.all_at_once(calls)) {
            if (!answer.value("result", nlohmann::json::object()).contains("structuredContent")) {
                failures.push_back(answer.dump());
            }
        }
    };
    const nlohmann::json by_id = {{"id", id}};
    const nlohmann::json to_in_progress = {{"id", id}, {"status", "in_progress"}};

    const int64_t first = wall_seconds();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // All move the task to "in progress", which starts its timer; then, once the clock has
        // passed a whole second, two complete the task and two toggle the timer.
        all_at_once(std::vector<std::string>(kServers, tool_call("update_task", to_in_progress)));
        const int64_t next_second = wall_seconds() + 1;
        while (wall_seconds() < next_second) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        all_at_once({tool_call("complete_task", by_id), tool_call("complete_task", by_id),
                     tool_call("start_or_stop_timer", by_id),
                     tool_call("start_or_stop_timer", by_id)});
    }
    const auto running = [&] {
        return scalar(db, "SELECT timer_started_at IS NOT NULL FROM tasks WHERE id = " +
                              std::to_string(id)) != 0;
    };
    if (running()) {
        servers[0].ask(tool_call("start_or_stop_timer", by_id));
    }
    const int64_t last = wall_seconds();
    EXPECT_EQ(failures, std::vector<std::string>{});
    ASSERT_FALSE(running());

    // The entries lie within the test's run and none overlaps the next; the total is their sum.
    SQLite::Statement entries(db,
                              "SELECT started_at, ended_at FROM time_entries WHERE task_id = ?1 "
                              "ORDER BY started_at, ended_at");
    entries.bind(1, id);
    int64_t sum = 0, previous_end = first;
    while (entries.executeStep()) {
        const int64_t start = entries.getColumn(0).getInt64(),
                      end = entries.getColumn(1).getInt64();
        EXPECT_GE(start, previous_end) << "an entry overlaps the one before it";
        EXPECT_LT(start, end);
        EXPECT_LE(end, last);
        sum += end - start;
        previous_end = end;
    }
    EXPECT_GE(sum, kCycles);  // every cycle ran the timer across at least one whole second
    EXPECT_EQ(scalar(db, "SELECT tracked_seconds FROM tasks WHERE id = " + std::to_string(id)),
              sum);
    EXPECT_LE(sum, last - first);
}

// ---- Refused calls among accepted ones ----

// Four servers get, at the same moment, a create that is accepted, one refused after its insert
// would have happened, an update refused at a later field and one accepted; the kinds go round the
// servers from round to round. Afterwards the file holds exactly what the accepted calls wrote.
TEST(RefusedCallsSeveralServers, OnlyTheAcceptedCallsLeaveAnything) {
    constexpr int kServers = 4, kRounds = 6;
    ServerGroup servers(kServers);
    SQLite::Database& db = servers.db();
    const int64_t shared = servers.create_task("Shared");

    struct Call {
        std::string line;
        std::string refusal;  // empty for an accepted call
    };
    const auto call_of = [&](int kind, int round) -> Call {
        const std::string r = std::to_string(round);
        switch (kind) {
            case 0:
                return {
                    tool_call("create_task",
                              {{"title", "Made " + r}, {"notes", "n" + r}, {"priority", "high"}}),
                    ""};
            case 1:
                // Refused by the follow-up patch, or by a field that does not parse.
                return round % 2 == 0 ? Call{tool_call("create_task", {{"title", "Refused " + r},
                                                                       {"notes", "n"},
                                                                       {"priority", "High"}}),
                                             "error: Unknown priority \"High\"."}
                                      : Call{tool_call("create_task", {{"title", "Refused " + r},
                                                                       {"notes", "n"},
                                                                       {"estimate_minutes", "30"}}),
                                             "error: estimate_minutes must be a whole number."};
            case 2:
                return {tool_call("update_task", {{"id", shared},
                                                  {"title", "Renamed " + r},
                                                  {"priority", "urgent"},
                                                  {"status", "finished"}}),
                        "error: Unknown status \"finished\"."};
            default:
                return {tool_call("update_task", {{"id", shared}, {"notes", "round " + r}}), ""};
        }
    };

    for (int round = 0; round < kRounds; ++round) {
        std::vector<Call> calls;
        std::vector<std::string> lines;
        for (int s = 0; s < kServers; ++s) {
            calls.push_back(call_of((s + round) % kServers, round));
            lines.push_back(calls.back().line);
        }
        const std::vector<nlohmann::json> replies = servers.all_at_once(lines);
        for (int s = 0; s < kServers; ++s) {
            const std::string outcome = outcome_of(replies[s]);
            if (calls[s].refusal.empty()) {
                EXPECT_EQ(outcome.rfind("error: ", 0), std::string::npos) << outcome;
            } else {
                EXPECT_EQ(outcome, calls[s].refusal);
            }
        }
    }

    // The shared task and one task per accepted create, with the fields they were given; ids
    // follow on without a gap, as no refused insert stayed even in the id counter.
    std::string tasks;
    SQLite::Statement rows(db,
                           "SELECT id || ' ' || title || ' ' || notes || ' ' || priority || ' ' || "
                           "status FROM tasks ORDER BY id");
    while (rows.executeStep()) tasks += rows.getColumn(0).getString() + "\n";
    std::string expected =
        std::to_string(shared) + " Shared round " + std::to_string(kRounds - 1) + " normal todo\n";
    for (int round = 0; round < kRounds; ++round) {
        expected += std::to_string(shared + 1 + round) + " Made " + std::to_string(round) + " n" +
                    std::to_string(round) + " high todo\n";
    }
    EXPECT_EQ(tasks, expected);
    EXPECT_EQ(scalar(db, "SELECT seq FROM sqlite_sequence WHERE name = 'tasks'"), shared + kRounds);
    // Only the accepted creates were logged, and each new task took its own place at the end.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM plan_activity"), 1 + kRounds);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM plan_activity WHERE summary LIKE 'Added%'"),
              1 + kRounds);
    EXPECT_EQ(scalar(db, "SELECT COUNT(DISTINCT sort_order) FROM tasks"), 1 + kRounds);
}

}  // namespace
