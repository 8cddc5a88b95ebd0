// Several `quillmark --mcp` processes on one plan file at once: they all start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_process.hpp"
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
        StartGate gate;
        std::vector<Child> servers;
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

}  // namespace
