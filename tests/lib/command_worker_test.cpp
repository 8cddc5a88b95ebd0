// The worker that runs the page's plan commands: one at a time, in the order posted, on its own
// thread, and nothing posted is lost when it ends.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace quillmark::app
