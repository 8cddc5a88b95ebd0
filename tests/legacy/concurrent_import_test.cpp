// The import while other processes write to the same file: it waits for their writes instead of
// failing, and their writes and its own all land.
#include <chrono>
#include <thread>

#include "legacy_fixture.hpp"
#include "plan/tasks.hpp"
#include "support/processes.hpp"

namespace legacy_test {
namespace {

using quillmark::plan::testing::Child;
using quillmark::plan::testing::StartGate;

// A workspace of `count` tasks whose ids are new to the plan for every `run`.
json workspace_of_run(int run, int count) {
    json tasks = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "t-" + std::to_string(run) + "-" + std::to_string(i);
        tasks.push_back({{"id", id}, {"title", "Imported " + id}, {"status", "Todo"}});
    }
    return {{"tasks", tasks}};
}

TEST_F(LegacyImportTest, WaitsForFourWritingProcessesAndKeepsEveryWrite) {
    constexpr int kWriters = 4, kRuns = 5, kTasksPerRun = 20;
    // Declared after the writers, so that leaving the test early stops them before it waits.
    std::vector<Child> writers;
    StartGate stop;
    for (int w = 0; w < kWriters; ++w) {
        // Each writer adds tasks on its own connection, one statement after another, until told to
        // stop, and answers how many it added.
        writers.emplace_back([&, w] {
            quillmark::plan::Connection own = plan.open();
            int added = 0;
            while (!stop.is_open()) {
                quillmark::plan::insert_task(own, "writer " + std::to_string(w), std::nullopt,
                                             std::nullopt);
                ++added;
            }
            return std::to_string(added);
        });
    }
    // Every writer is under way before the first import begins.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rows(db, "SELECT DISTINCT title FROM tasks WHERE title LIKE 'writer %'").size() <
               kWriters &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::vector<std::string> outcomes;
    for (int run = 0; run < kRuns; ++run) {
        try {
            outcomes.push_back(std::to_string(import(workspace_of_run(run, kTasksPerRun)).tasks));
        } catch (const std::exception& error) {
            outcomes.push_back(error.what());
        }
    }
    stop.open();

    EXPECT_EQ(outcomes, std::vector<std::string>(kRuns, std::to_string(kTasksPerRun)));
    EXPECT_EQ(rows(db, "SELECT count(*) FROM tasks WHERE external_id IS NOT NULL"),
              std::vector<std::string>{std::to_string(kRuns * kTasksPerRun)});
    EXPECT_EQ(imported_at(), std::to_string(NOW));
    for (int w = 0; w < kWriters; ++w) {
        const std::string added = writers[w].result();
        EXPECT_NE(added, "0") << "writer " << w;
        EXPECT_EQ(
            rows(db, "SELECT count(*) FROM tasks WHERE title = 'writer " + std::to_string(w) + "'"),
            std::vector<std::string>{added})
            << "writer " << w;
    }
}

}  // namespace
}  // namespace legacy_test
