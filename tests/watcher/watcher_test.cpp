// The background watcher on a real thread over a real file; the test decides when each tick ends.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/watcher.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

using namespace std::chrono_literals;
using testing::FixedClock;
using testing::PlanFile;
using testing::scalar;
using testing::ZoneScope;

// Steps run_background_watcher through single passes on its own thread and checks what its
// callbacks recorded. At the end of a pass the watcher calls Observed::sleep, which counts the
// pass and blocks until the test allows more; run_ticks raises that allowance and waits for the
// count to catch up. The test commits through its own connection, and both threads share Observed
// under its mutex. The last two tests do without this gate: one covers a path that cannot be
// opened, the other the WatcherThread owner.
constexpr int64_t MONDAY_0800 = 1797235200;  // 2026-12-14 08:00 UTC

// What the callbacks saw, and the gate the watcher's sleep waits at.
struct Observed {
    std::mutex mutex;
    std::condition_variable changed;
    int listener_calls = 0;
    std::vector<std::string> notified;
    int finished_ticks = 0;
    int allowed_ticks = 1;
    bool stop = false;

    // With allowed_ticks at 1, the first call makes finished_ticks 1 and blocks, since 1 > 1 is
    // false. After run_ticks(9) the allowance is 10, so nine more passes run before it blocks
    // again. It returns false once stop is set, which tells the watcher to end.
    bool sleep() {
        std::unique_lock lock(mutex);
        ++finished_ticks;
        changed.notify_all();
        changed.wait(lock, [this] { return stop || allowed_ticks > finished_ticks; });
        return !stop;
    }
    template <class Predicate>
    bool wait_for(Predicate done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return done(*this); });
    }
};

class WatcherTest : public ::testing::Test {
  protected:
    ZoneScope zone{"UTC0"};
    FixedClock clock{MONDAY_0800};
    PlanFile file;
    Connection other = file.open();
    std::shared_ptr<Observed> seen = std::make_shared<Observed>();
    std::thread watcher;

    void start() {
        // The thread holds its own copies of the path and the shared pointer, so Observed lives as
        // long as the callbacks do. Call start once per test: assigning over a joinable
        // std::thread terminates the program.
        watcher = std::thread([path = file.path(), seen = seen] {
            run_background_watcher(
                path,
                [seen](const Task& task) {
                    std::lock_guard lock(seen->mutex);
                    seen->notified.push_back(task.title);
                },
                [seen] {
                    std::lock_guard lock(seen->mutex);
                    ++seen->listener_calls;
                },
                [seen] { return seen->sleep(); });
        });
    }
    // Lets the watcher run `ticks` more ticks and waits until they are done.
    void run_ticks(int ticks) {
        int target = 0;
        {
            std::lock_guard lock(seen->mutex);
            seen->allowed_ticks += ticks;
            target = seen->allowed_ticks;
            seen->changed.notify_all();
        }
        // A timeout fails the test but returns from this helper alone, so the test body goes on.
        ASSERT_TRUE(seen->wait_for([target](Observed& o) { return o.finished_ticks >= target; }));
    }
    void wait_first_tick() {
        ASSERT_TRUE(seen->wait_for([](Observed& o) { return o.finished_ticks >= 1; }));
    }
    int listener_calls() {
        std::lock_guard lock(seen->mutex);
        return seen->listener_calls;
    }
    std::vector<std::string> notified() {
        std::lock_guard lock(seen->mutex);
        return seen->notified;
    }
    void due_task(const std::string& title, int64_t remind_at = MONDAY_0800 - 60) {
        SQLite::Statement insert(other,
                                 "INSERT INTO tasks (title, remind_at, created_at, updated_at) "
                                 "VALUES (?1, ?2, 1, 1)");
        insert.bind(1, title);
        insert.bind(2, remind_at);
        insert.exec();
    }
    void due_routine(const std::string& title) {
        // Day 1 is the Monday the fixed clock shows, so the routine is due today.
        SQLite::Statement insert(other,
                                 "INSERT INTO routines (title, days, created_at) "
                                 "VALUES (?1, '1', 1)");
        insert.bind(1, title);
        insert.exec();
    }
    void TearDown() override {
        {
            // The stop flag frees a watcher blocked in sleep; without it the join below would
            // hang. Joining here also ends the thread while the clock, zone and file still exist.
            std::lock_guard lock(seen->mutex);
            seen->stop = true;
            seen->changed.notify_all();
        }
        if (watcher.joinable()) watcher.join();
    }
};

TEST_F(WatcherTest, FirstTickRunsRoutinesAndRemindersBeforeSleeping) {
    due_routine("Stretch");
    due_task("Call the bank");
    due_task("Pay rent");
    start();
    wait_first_tick();
    std::vector<std::string> titles = notified();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Call the bank", "Pay rent"}));
    EXPECT_EQ(listener_calls(), 1);
    EXPECT_EQ(scalar(other, "SELECT COUNT(*) FROM tasks WHERE routine_id IS NOT NULL"), 1);
}

TEST_F(WatcherTest, OtherConnectionsCommitsReachTheListenerAtTheNextPass) {
    start();
    wait_first_tick();
    EXPECT_EQ(listener_calls(), 0);
    due_task("One", MONDAY_0800 + 3600);
    due_task("Two", MONDAY_0800 + 3600);
    // Two commits since the last pass count as one change, and the pass after that finds none.
    run_ticks(1);
    EXPECT_EQ(listener_calls(), 1);
    run_ticks(1);
    EXPECT_EQ(listener_calls(), 1);
}

TEST_F(WatcherTest, RoutinesAndRemindersRunOnEveryTenthPass) {
    start();
    wait_first_tick();
    due_task("Due after start");
    run_ticks(9);  // ticks 1..9
    // The commit was noticed on pass 1, but the reminder waits for pass 10, the next one after
    // pass 0 to look for due work.
    EXPECT_TRUE(notified().empty());
    EXPECT_EQ(listener_calls(), 1);  // the commit itself
    run_ticks(1);                    // tick 10
    EXPECT_EQ(notified(), (std::vector<std::string>{"Due after start"}));
    EXPECT_EQ(listener_calls(), 2);  // its own marking does not move the data version
}

TEST_F(WatcherTest, ARoutineRunAndAnOutsideCommitInOneTickCallTheListenerTwice) {
    start();
    wait_first_tick();
    run_ticks(9);
    EXPECT_EQ(listener_calls(), 0);
    due_routine("Stretch");
    run_ticks(1);
    // One call is for the outside insert of the routine, the other for the task made from it in
    // the same pass.
    EXPECT_EQ(listener_calls(), 2);
}

TEST_F(WatcherTest, ErrorsOfAPassAreDropped) {
    due_routine("  ");  // cannot become a task
    due_task("Still reminded");
    start();
    wait_first_tick();
    EXPECT_EQ(notified(), (std::vector<std::string>{"Still reminded"}));
    EXPECT_EQ(listener_calls(), 1);
    // Ten more passes reach the next routine run, and they can finish only if the thread outlived
    // the first error.
    run_ticks(10);
    EXPECT_EQ(scalar(other, "SELECT COUNT(*) FROM tasks"), 1);
}

TEST(WatcherStart, AFileThatCannotBeOpenedEndsTheThreadSilently) {
    int calls = 0;
    std::thread watcher([&] {
        run_background_watcher(
            "/nonexistent-folder/quillmark.sqlite", [&](const Task&) { ++calls; }, [&] { ++calls; },
            [&] {
                // If the file did open, false would end the watcher, so the test would fail on the
                // count and not hang.
                ++calls;
                return false;
            });
    });
    watcher.join();
    EXPECT_EQ(calls, 0);
}

TEST(WatcherThreadOwner, NotifiesWithoutBeingAskedAndIsJoinedWhenItsOwnerEnds) {
    PlanFile file;
    Observed seen;
    {
        Connection db = file.open();
        db.exec(
            "INSERT INTO tasks (title, remind_at, created_at, updated_at) VALUES ('Now', 1, 1, 1)");
    }
    // Held by the thread's callbacks: once the owner has ended, the thread has let go of them.
    auto held = std::make_shared<int>(0);
    // The strong pointer is moved into the callback below, leaving the test none, so watch expires
    // when the last copy of that callback is destroyed.
    const std::weak_ptr<int> watch = held;
    {
        WatcherThread watcher(
            file.path(),
            [&seen, held = std::move(held)](const Task& task) {
                std::lock_guard lock(seen.mutex);
                seen.notified.push_back(task.title);
                seen.changed.notify_all();
            },
            [] {});
        EXPECT_TRUE(seen.wait_for([](Observed& o) { return !o.notified.empty(); }));
    }
    EXPECT_TRUE(watch.expired());
    // Read without the lock, which relies on the thread having been joined at the end of the block
    // above.
    EXPECT_EQ(seen.notified, std::vector<std::string>{"Now"});
}

}  // namespace
}  // namespace quillmark::plan
