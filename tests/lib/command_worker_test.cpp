// The worker that runs the page's plan commands: one at a time, in the order posted, on its own
// thread, and nothing posted is lost when it ends, unless the page dropped it: then nothing of it
// runs, and the job under way stops waiting for another connection's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "desktop/command_worker.hpp"
#include "support/plan_file.hpp"

namespace quillmark::app {
namespace {

class CommandWorkerTest : public ::testing::Test {
  protected:
    plan::testing::PlanFile file_;
    std::shared_ptr<AppState> state_ = std::make_shared<AppState>(file_.open());
};

TEST_F(CommandWorkerTest, RunsJobsOneAtATimeInTheOrderEachThreadPostedThemOnItsOwnThread) {
    constexpr int kPosters = 4, kJobsEach = 100;
    std::vector<std::pair<int, int>> ran;  // (poster, job), written by the worker only
    std::set<std::thread::id> threads;
    std::atomic<int> running{0}, most_at_once{0};
    {
        CommandWorker worker(state_);
        std::vector<std::thread> posters;
        posters.reserve(kPosters);
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back([&, p] {
                for (int j = 0; j < kJobsEach; ++j)
                    worker.post([&, p, j](const std::shared_ptr<AppState>& state) {
                        EXPECT_EQ(state, state_);
                        most_at_once = std::max(most_at_once.load(), ++running);
                        ran.emplace_back(p, j);
                        threads.insert(std::this_thread::get_id());
                        --running;
                    });
            });
        for (auto& t : posters) t.join();
    }
    EXPECT_EQ(most_at_once, 1);
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kPosters * kJobsEach));
    std::vector<int> next(kPosters, 0);
    for (const auto& [p, j] : ran) EXPECT_EQ(j, next[p]++) << "poster " << p;
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST_F(CommandWorkerTest, EndingItRunsTheJobsAlreadyPostedThenJoins) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int ran = 0;
    std::thread releaser;
    {
        CommandWorker worker(state_);
        worker.post([released](const std::shared_ptr<AppState>&) { released.wait(); });
        for (int i = 0; i < 50; ++i)
            worker.post([&ran](const std::shared_ptr<AppState>&) { ++ran; });
        // The worker is still held by the first job when it is told to end.
        releaser = std::thread([&release] { release.set_value(); });
    }
    releaser.join();
    EXPECT_EQ(ran, 50);
}

TEST_F(CommandWorkerTest, DroppedJobsNotBegunNeverRunAndTheOneWaitingForTheLockStopsWaiting) {
    plan::Connection holder = file_.open();
    holder.exec("BEGIN IMMEDIATE");
    std::promise<void> begun;
    std::future<void> has_begun = begun.get_future();
    std::promise<std::pair<CommandResult, std::chrono::milliseconds>> waited;
    std::atomic<int> ran{0};
    // Each job holds a token: a job's call is answered as the job goes, run or not.
    std::vector<std::weak_ptr<int>> tokens;
    const auto counted = [&] {
        auto token = std::make_shared<int>(0);
        tokens.push_back(token);
        return [&ran, token](const std::shared_ptr<AppState>&) { ++ran; };
    };
    const auto gone = [&] {
        return std::count_if(tokens.begin(), tokens.end(), [](auto& t) { return t.expired(); });
    };
    {
        CommandWorker worker(state_);
        worker.post([&](const std::shared_ptr<AppState>& state) {
            begun.set_value();
            const auto from = std::chrono::steady_clock::now();
            CommandResult result = state->run_locked([](plan::Connection& db) {
                db.exec("BEGIN IMMEDIATE");
                db.exec("INSERT INTO plan_meta (key, value) VALUES ('mine', 'x')");
                db.exec("COMMIT");
                return nlohmann::ordered_json(nullptr);
            });
            waited.set_value(
                {std::move(result), std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - from)});
        });
        for (int i = 0; i < 5; ++i) worker.post(counted());
        has_begun.wait();
        worker.drop_queued();
        // The five are gone unrun as they are dropped; one posted later goes the same way.
        EXPECT_EQ(gone(), 5);
        worker.post(counted());
        EXPECT_EQ(gone(), 6);
    }
    auto [result, took] = waited.get_future().get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error, "database is locked");
    // Well under the ten seconds it would have waited, however busy the machine.
    EXPECT_LT(took, std::chrono::milliseconds(plan::DB_BUSY_TIMEOUT_MS / 2));
    EXPECT_EQ(ran, 0);
    holder.exec("ROLLBACK");
    EXPECT_EQ(plan::testing::scalar(holder, "SELECT count(*) FROM plan_meta"), 0);
}

}  // namespace
}  // namespace quillmark::app
