#include <gtest/gtest.h>

#include <limits>

#include "plan/tasks.hpp"
#include "plan/timer.hpp"
#include "store_fixture.hpp"

namespace quillmark::plan {
namespace {

using testing::error_of;
using testing::kNow;
using testing::StoreTest;

class TimerTest : public StoreTest {
  protected:
    // A task with the given status, timer start (nullopt: not running) and tracked time.
    void reset(const char* status, std::optional<int64_t> started, int64_t tracked = 40) {
        db().exec("DELETE FROM tasks; DELETE FROM time_entries; DELETE FROM plan_activity");
        SQLite::Statement insert(
            db(),
            "INSERT INTO tasks (id, title, status, tracked_seconds, timer_started_at, created_at, "
            "updated_at) VALUES (1, 't', ?1, ?3, ?2, 1, 1)");
        insert.bind(1, status);
        insert.bind(3, static_cast<int64_t>(tracked));
        if (started) {
            insert.bind(2, static_cast<int64_t>(*started));
        } else {
            insert.bind(2);
        }
        insert.exec();
    }
    std::string entries() {
        return text(
            "SELECT ifnull(group_concat(task_id || ':' || started_at || '-' || ended_at), "
            "'') FROM time_entries");
    }
};

TEST_F(TimerTest, ToggleStartsAndStops) {
    const struct {
        std::optional<int64_t> started;
        std::optional<int64_t> timer_after;
        int64_t tracked_after;
        std::string entries;
    } cases[] = {
        {std::nullopt, kNow, 40, ""},
        {kNow - 125, std::nullopt, 165,
         "1:" + std::to_string(kNow - 125) + "-" + std::to_string(kNow)},
        {kNow, std::nullopt, 40, ""},       // started and stopped within the second
        {kNow + 30, std::nullopt, 40, ""},  // start in the future: the clock was set back
    };
    for (const auto& c : cases) {
        reset("done", c.started);
        const Task task = toggle_timer(db(), 1);
        EXPECT_EQ(task.timer_started_at, c.timer_after);
        EXPECT_EQ(task.tracked_seconds, c.tracked_after);
        EXPECT_EQ(task.status, "done");
        EXPECT_EQ(task.updated_at, 1);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), 0);
    }
}

TEST_F(TimerTest, TimersOfTwoTasksRunSideBySide) {
    reset("todo", kNow - 10);
    db().exec("INSERT INTO tasks (id, title, created_at, updated_at) VALUES (2, 'u', 1, 1)");
    toggle_timer(db(), 2);
    EXPECT_EQ(load_task(db(), 1).timer_started_at, kNow - 10);
    EXPECT_EQ(load_task(db(), 2).timer_started_at, kNow);
}

TEST_F(TimerTest, ToggleOfAMissingTaskWritesNothing) {
    reset("todo", std::nullopt);
    EXPECT_EQ(error_of([&] { toggle_timer(db(), 9); }), "That task no longer exists.");
    EXPECT_EQ(entries(), "");
}

TEST_F(TimerTest, StatusChangesDriveTheTimer) {
    const int64_t start = kNow - 90;
    const std::string entry = "1:" + std::to_string(start) + "-" + std::to_string(kNow);
    const struct {
        const char* from;
        std::optional<int64_t> started;
        const char* to;
        std::optional<int64_t> timer_after;
        int64_t tracked_after;
        std::string entries;
    } cases[] = {
        {"in_progress", start, "done", std::nullopt, 130, entry},
        {"in_progress", start, "waiting", std::nullopt, 130, entry},
        {"in_progress", std::nullopt, "todo", std::nullopt, 40, ""},
        {"todo", std::nullopt, "in_progress", kNow, 40, ""},
        // A timer already running from the toggle keeps its start: no tracked time is lost.
        {"todo", start, "in_progress", start, 40, ""},
        {"done", start, "in_progress", start, 40, ""},
        // Finishing a task stops a timer started with the toggle and counts its time.
        {"todo", start, "done", std::nullopt, 130, entry},
        {"waiting", start, "done", std::nullopt, 130, entry},
        {"todo", kNow, "done", std::nullopt, 40, ""},  // started this second: no entry
        {"todo", std::nullopt, "done", std::nullopt, 40, ""},
        {"waiting", start, "todo", start, 40, ""},             // other moves leave it running
        {"done", start, "done", start, 40, ""},                // same status: untouched
        {"in_progress", start, "in_progress", start, 40, ""},  // same status: untouched
    };
    for (const auto& c : cases) {
        reset(c.from, c.started);
        TaskPatch patch;
        patch.status = c.to;
        const Task task = apply_task_patch(db(), 1, patch);
        const std::string move = std::string(c.from) + " -> " + c.to;
        EXPECT_EQ(task.status, c.to) << move;
        EXPECT_EQ(task.timer_started_at, c.timer_after) << move;
        EXPECT_EQ(task.tracked_seconds, c.tracked_after) << move;
        EXPECT_EQ(entries(), c.entries) << move;
        // One sentence for a move, whatever the timer did; none for the same status.
        EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), c.from == std::string(c.to) ? 0 : 1)
            << move;
    }
}

TEST_F(TimerTest, KeptStartCountsItsWholeStretchWhenStopped) {
    reset("todo", kNow - 600);
    TaskPatch to_in_progress;
    to_in_progress.status = "in_progress";
    apply_task_patch(db(), 1, to_in_progress);
    set_now_override(kNow + 60);
    TaskPatch to_done;
    to_done.status = "done";
    const Task task = apply_task_patch(db(), 1, to_done);
    EXPECT_EQ(task.tracked_seconds, 40 + 660);
    EXPECT_EQ(task.completed_at, kNow + 60);
    EXPECT_EQ(entries(), "1:" + std::to_string(kNow - 600) + "-" + std::to_string(kNow + 60));
}

TEST_F(TimerTest, AStopCountsOnlyTheStartItRead) {
    // Between this stop's read and its write another connection stopped the timer, restarted it
    // or deleted the task: that stretch is not this stop's to count.
    const struct {
        const char* meanwhile;
        std::optional<int64_t> timer_after;
    } cases[] = {
        {"UPDATE tasks SET timer_started_at = NULL", std::nullopt},
        {"UPDATE tasks SET timer_started_at = timer_started_at + 100", kNow - 25},
        {"DELETE FROM tasks", std::nullopt},
    };
    for (const auto& c : cases) {
        reset("in_progress", kNow - 125);
        const Task stale = load_task(db(), 1);
        db().exec(c.meanwhile);
        stop_timer(db(), stale, kNow);
        EXPECT_EQ(entries(), "") << c.meanwhile;
        if (number("SELECT count(*) FROM tasks") == 0) continue;
        EXPECT_EQ(number("SELECT tracked_seconds FROM tasks"), 40) << c.meanwhile;
        EXPECT_EQ(load_task(db(), 1).timer_started_at, c.timer_after) << c.meanwhile;
    }
}

TEST_F(TimerTest, TrackedTimeHoldsAtTheLargestIntegerInsteadOfOverflowing) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const auto entry = [](int64_t start) {
        return "1:" + std::to_string(start) + "-" + std::to_string(kNow);
    };
    const struct {
        int64_t tracked;
        int64_t started;
        bool by_completion;  // stopped by moving the task to done, else by the toggle
        int64_t tracked_after;
        std::string entries;
    } cases[] = {
        {40, kMin, false, kMax, entry(kMin)},  // now minus start is beyond the integers
        {40, kMin, true, kMax, entry(kMin)},
        {kMax - 10, kNow - 3600, false, kMax, entry(kNow - 3600)},  // the total plus an hour
        {kMax - 10, kNow - 3600, true, kMax, entry(kNow - 3600)},
        {kMax - 3600, kNow - 3600, false, kMax, entry(kNow - 3600)},  // just fits
        {kMax, kNow, false, kMax, ""},
    };
    for (const auto& c : cases) {
        reset("in_progress", c.started, c.tracked);
        if (c.by_completion) {
            TaskPatch done;
            done.status = "done";
            apply_task_patch(db(), 1, done);
        } else {
            toggle_timer(db(), 1);
        }
        // Still a whole number, so the task keeps loading and listing.
        EXPECT_EQ(text("SELECT typeof(tracked_seconds) FROM tasks"), "integer") << c.tracked;
        EXPECT_EQ(load_tasks(db(), 0).front().tracked_seconds, c.tracked_after) << c.tracked;
        EXPECT_EQ(entries(), c.entries) << c.tracked;
    }
}

}  // namespace
}  // namespace quillmark::plan
