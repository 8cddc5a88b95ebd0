// Routine materialisation: today's due routines put their task on Today once per local date.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "common/calendar.hpp"
#include "common/error.hpp"
#include "desktop/commands.hpp"
#include "routines/materialise.hpp"
#include "support/instants.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

using testing::FixedClock;
using testing::PlanFile;
using testing::scalar;
using testing::SUNDAY_NOON;
using testing::ZoneScope;

// Runs due routines against a plan file and reads the tables back to see which tasks were made,
// moved to Today or left alone. The fixture fixes the zone and the clock, and its helpers store a
// routine, insert a task by plain SQL and run the routines at a chosen instant. What ties two runs
// together is last_run_on in the routine's row: a run writes its date there, and another run on
// that date passes the routine over. The closing tests reach the same run through the save command
// and from two threads with a connection each.
constexpr int64_t MONDAY_0800 = 1797235200;  // 2026-12-14 08:00 UTC
constexpr int64_t MONDAY_1000 = 1797242400;

class MaterialiseTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse, so file must stay above db: the
    // connection is opened from it and closes before it goes.
    ZoneScope zone{"UTC0"};
    PlanFile file;
    FixedClock clock{MONDAY_0800};
    Connection db = file.open();

    // The fixed project, priority and estimate differ from blank values, so a test can tell that a
    // new task took them from the routine.
    int64_t add_routine(const std::string& title, std::vector<uint8_t> days,
                        std::optional<int64_t> remind_minute = std::nullopt) {
        Routine routine;
        routine.title = title;
        routine.project = "Home";
        routine.priority = "high";
        routine.estimate_minutes = 20;
        routine.days = std::move(days);
        routine.remind_minute = remind_minute;
        return *save_routine(db, routine).id;
    }
    // Runs as the watcher does: today and now from the store's clock.
    int64_t run(int64_t now) {
        // The clock has to move before local_today() reads it; otherwise the date would belong to
        // the previous run's instant while now is already the new one.
        clock.set(now);
        return run_due_routines(db, local_today().date, now);
    }
    int64_t add_task(const std::string& title, const std::string& status, const std::string& bucket,
                     int64_t routine_id) {
        // The reminder columns get the marker values 77 and 88, so a test can see whether a run
        // rewrote them. Both times of creation are 1, so two tasks made here cannot be told apart
        // by age in created_at.
        SQLite::Statement insert(
            db,
            "INSERT INTO tasks (title, status, bucket, routine_id, created_at, "
            "updated_at, remind_at, reminded_at) VALUES (?1, ?2, ?3, ?4, 1, 1, "
            "77, 88)");
        insert.bind(1, title);
        insert.bind(2, status);
        insert.bind(3, bucket);
        insert.bind(4, routine_id);
        insert.exec();
        return db.getLastInsertRowid();
    }
    // Reads the first column of the first row only, so the query must give a row and any choice
    // between rows belongs in its ORDER BY.
    std::string text(const std::string& sql) {
        SQLite::Statement query(db, sql);
        query.executeStep();
        return query.getColumn(0).getString();
    }
};

TEST_F(MaterialiseTest, DueOnItsWeekdaysOncePerDate) {
    struct Case {
        std::vector<uint8_t> days;
        int64_t now;
        bool due;
    };
    // Days count from 0 for Sunday, so {0} is due at SUNDAY_NOON and 1 to 5 cover Monday.
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5}, MONDAY_0800, true},
        {{1, 2, 3, 4, 5}, SUNDAY_NOON, false},
        {{0}, SUNDAY_NOON, true},
        {{0}, MONDAY_0800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now));
        // Each case starts from empty tables, since the counts below cover the whole table and an
        // earlier case's routine could be due as well.
        db.exec("DELETE FROM routines; DELETE FROM tasks");
        add_routine("Stretch", c.days);
        EXPECT_EQ(run(c.now), c.due ? 1 : 0);
        EXPECT_EQ(run(c.now + 3600), 0);  // later the same day
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tasks"), c.due ? 1 : 0);
    }
}

TEST_F(MaterialiseTest, LastRunDateAndPauseDecide) {
    const int64_t ran_today = add_routine("Ran today", {1});
    const int64_t ran_later = add_routine("Ran on a later date", {1});
    // Set for all seven days, so being inactive is the only thing that can keep it from running.
    const int64_t paused = add_routine("Paused", {0, 1, 2, 3, 4, 5, 6});
    db.exec("UPDATE routines SET active = 0 WHERE id = " + std::to_string(paused));
    db.exec("UPDATE routines SET last_run_on = '2026-12-14' WHERE id = " +
            std::to_string(ran_today));
    // A last run on a later date, as after a clock that was set back, does not hold the routine:
    // only a date equal to today's does. The run then writes today's date over the later one.
    db.exec("UPDATE routines SET last_run_on = '2027-01-01' WHERE id = " +
            std::to_string(ran_later));
    EXPECT_EQ(run(MONDAY_0800), 1);
    EXPECT_EQ(scalar(db, "SELECT routine_id FROM tasks"), ran_later);
    EXPECT_EQ(text("SELECT last_run_on FROM routines WHERE id = " + std::to_string(ran_later)),
              "2026-12-14");
}

TEST_F(MaterialiseTest, MakesANewTaskFromTheRoutine) {
    const int64_t routine = add_routine("  Water plants ", {1});
    // A done task of the same routine is not reopened, so the run has to make a new one and leave
    // this one in the backlog.
    const int64_t finished = add_task("Old", "done", "backlog", routine);
    EXPECT_EQ(run(MONDAY_0800), 1);
    SQLite::Statement task(db,
                           "SELECT title, project, priority, estimate_minutes, status, bucket, "
                           "routine_id FROM tasks WHERE id != ?1");
    task.bind(1, finished);
    ASSERT_TRUE(task.executeStep());
    EXPECT_EQ(task.getColumn(0).getString(), "Water plants");
    EXPECT_EQ(task.getColumn(1).getString(), "Home");
    EXPECT_EQ(task.getColumn(2).getString(), "high");
    EXPECT_EQ(task.getColumn(3).getInt64(), 20);
    EXPECT_EQ(task.getColumn(4).getString(), "todo");
    EXPECT_EQ(task.getColumn(5).getString(), "today");
    EXPECT_EQ(task.getColumn(6).getInt64(), routine);
    task.reset();
    EXPECT_EQ(text("SELECT bucket FROM tasks WHERE id = " + std::to_string(finished)), "backlog");
    // The newest entry comes first, and text() reads just that row.
    EXPECT_EQ(text("SELECT summary FROM plan_activity ORDER BY id DESC"),
              "Added \u201cWater plants\u201d");
}

TEST_F(MaterialiseTest, BringsTheNewestOpenTaskBackWithoutAReminder) {
    const int64_t routine = add_routine("Review", {1});
    const int64_t older = add_task("Older", "todo", "backlog", routine);
    // A waiting task counts as open. It is the later of the two, so it moves to Today with its
    // status kept, while the older one stays in the backlog.
    const int64_t newer = add_task("Newer", "waiting", "backlog", routine);
    EXPECT_EQ(run(MONDAY_0800), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tasks"), 2);
    // The routine has no remind_minute, so the task's own reminder survives the move. In SQL,
    // joining with a NULL gives NULL, so a cleared reminder column would fail this comparison too.
    EXPECT_EQ(text("SELECT bucket || ' ' || status || ' ' || remind_at || ' ' || reminded_at "
                   "FROM tasks WHERE id = " +
                   std::to_string(newer)),
              "today waiting 77 88");
    EXPECT_EQ(text("SELECT bucket FROM tasks WHERE id = " + std::to_string(older)), "backlog");
    // The quote follows "Added" directly in the pattern, so an entry worded "Added the routine"
    // would not be counted. Bringing a task back is not logged as adding one.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM plan_activity WHERE summary LIKE 'Added \u201c%'"),
              0);
}

TEST_F(MaterialiseTest, ReminderIsSetOnlyWhileItIsAhead) {
    const int64_t early = add_routine("Early", {1}, 540);
    const int64_t late = add_routine("Late", {1}, 540);
    const int64_t early_task = add_task("Early", "todo", "today", early);
    const int64_t late_task = add_task("Late", "todo", "today", late);
    // Marking Late as already run today leaves Early as the only routine for the 08:00 run.
    // Clearing the mark afterwards makes Late the only one for 10:00, as Early has then run.
    db.exec("UPDATE routines SET last_run_on = '2026-12-14' WHERE id = " + std::to_string(late));
    EXPECT_EQ(run(MONDAY_0800), 1);
    db.exec("UPDATE routines SET last_run_on = NULL WHERE id = " + std::to_string(late));
    EXPECT_EQ(run(MONDAY_1000), 1);

    const int64_t monday_midnight = MONDAY_0800 - 8 * 3600;
    // Minute 540 is 09:00, or 540 * 60 = 32400 seconds after midnight. That is still ahead at
    // 08:00, so the reminder is set and reminded_at is emptied; at 10:00 it has passed, so Late's
    // task keeps 77 and 88.
    EXPECT_EQ(scalar(db, "SELECT remind_at FROM tasks WHERE id = " + std::to_string(early_task)),
              monday_midnight + 32400);
    EXPECT_EQ(scalar(db, "SELECT reminded_at IS NULL FROM tasks WHERE id = " +
                             std::to_string(early_task)),
              1);
    EXPECT_EQ(text("SELECT remind_at || ' ' || reminded_at FROM tasks WHERE id = " +
                   std::to_string(late_task)),
              "77 88");
}

// Clock changes: the reminder is the chosen wall-clock time on the day, and a date with a skipped
// or repeated midnight runs its routines once.
TEST_F(MaterialiseTest, ReminderKeepsItsWallClockTimeWhenTheClocksChange) {
    // A POSIX zone rule: the clocks change at 02:00 on the second Sunday of March and the first
    // Sunday of November.
    ZoneScope eastern("EST5EDT,M3.2.0,M11.1.0");
    struct Case {
        const char* day;
        int64_t now;
        int64_t nine_local;
    };
    // Adding 32400 seconds to midnight would be wrong on both days: it gives 10:00 EDT in March,
    // where the day lost an hour, and 08:00 EST in November, where it gained one. The minute has
    // to be turned into a wall-clock time on that date.
    const std::vector<Case> cases = {
        {"clocks forward at 02:00", 1772949600 /* 2026-03-08 01:00 EST */,
         1772974800 /* 09:00 EDT */},
        {"clocks back at 02:00", 1793509200 /* 2026-11-01 01:00 EDT */, 1793541600 /* 09:00 EST */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        db.exec("DELETE FROM routines; DELETE FROM tasks");
        add_routine("Standup", {0}, 540);
        EXPECT_EQ(run(c.now), 1);
        EXPECT_EQ(scalar(db, "SELECT remind_at FROM tasks"), c.nine_local);
    }
}

TEST_F(MaterialiseTest, SkippedAndRepeatedMidnight) {
    // Clocks go forward at 00:00 on the second Sunday of March (midnight never shows) and back at
    // 01:00 on the first Sunday of November (00:00 to 01:00 shows twice).
    ZoneScope zone_with_midnight_changes("AAA3BBB,M3.2.0/0,M11.1.0/1");
    const int64_t march_8_0130 = 1772940600;  // 03:30 UTC, 01:30 BBB
    clock.set(march_8_0130);
    LocalToday today = local_today();
    EXPECT_EQ(date_text(today.date), "2026-03-08");
    // There is no 00:00 on this date, and midnight is then the clock's own instant, 01:30. The
    // reminder below still falls at 09:00, so it cannot be midnight plus nine hours, which would
    // be 10:30.
    EXPECT_EQ(today.midnight, march_8_0130);

    add_routine("Sunday", {0}, 540);
    EXPECT_EQ(run(march_8_0130), 1);
    EXPECT_EQ(scalar(db, "SELECT remind_at FROM tasks"), 1772967600);  // 09:00 BBB = 11:00 UTC
    EXPECT_EQ(text("SELECT last_run_on FROM routines"), "2026-03-08");

    // The routine stays, with last_run_on still in March, so it is due again on the November
    // Sunday.
    db.exec("DELETE FROM tasks");
    const int64_t first_0030 = 1793500200;   // 02:30 UTC, 00:30 BBB
    const int64_t second_0030 = 1793503800;  // 03:30 UTC, 00:30 AAA
    clock.set(first_0030);
    today = local_today();
    EXPECT_EQ(date_text(today.date), "2026-11-01");
    EXPECT_EQ(today.midnight, 1793498400);  // the earlier 00:00, 02:00 UTC
    // An hour later the clock shows 00:30 again, after the second 00:00, yet midnight must remain
    // the first one so that the date has a single start.
    clock.set(second_0030);
    EXPECT_EQ(local_today().midnight, 1793498400);

    EXPECT_EQ(run(first_0030), 1);
    // The second 00:30 is a new instant on the same date, and the date alone decides, so nothing
    // runs.
    EXPECT_EQ(run(second_0030), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tasks"), 1);
    EXPECT_EQ(scalar(db, "SELECT remind_at FROM tasks"), 1793534400);  // 09:00 AAA = 12:00 UTC
}

TEST_F(MaterialiseTest, AFailingRoutineStopsTheRunAndKeepsNothingOfItsOwn) {
    add_routine("Alpha", {1});
    add_routine("Gamma", {1});
    // Written by SQL because saving refuses a blank title. Routines run in title order, so this
    // one fails before Alpha has its turn, which is why no task at all is expected below.
    db.exec("UPDATE routines SET title = '  ' WHERE title = 'Gamma'");  // sorts first
    try {
        run(MONDAY_0800);
        ADD_FAILURE() << "ran";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Give the task a name.");
    }
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tasks"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM routines WHERE last_run_on IS NOT NULL"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM plan_activity WHERE task_id IS NOT NULL"), 0);
}

TEST_F(MaterialiseTest, SaveCommandRunsTodaysRoutines) {
    AppState state{file.open()};
    Routine routine;
    routine.title = "Plan the day";
    routine.days = {1};
    const CommandResult saved = plan_save_routine(routine, state);
    ASSERT_TRUE(saved.ok()) << *saved.error;
    // The answer holds the routine as it was saved, before the run that follows the save wrote the
    // date into the table.
    EXPECT_EQ(saved.value["last_run_on"], nullptr);
    EXPECT_EQ(text("SELECT last_run_on FROM routines"), "2026-12-14");
    EXPECT_EQ(text("SELECT bucket || ' ' || title FROM tasks"), "today Plan the day");

    // Makes the first routine due again but unable to give a task a name. The next save stores its
    // own routine first and then fails in the run, so the error comes back although two routines
    // are in the table.
    db.exec("UPDATE routines SET title = '', last_run_on = NULL; DELETE FROM tasks");
    routine.title = "Another";
    const CommandResult failed = plan_save_routine(routine, state);
    EXPECT_EQ(failed.error, "Give the task a name.");
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM routines"), 2);
}

TEST_F(MaterialiseTest, TwoConnectionsRunningAtOnceMakeOneTaskPerRoutine) {
    constexpr int ROUTINES = 40;
    for (int i = 0; i < ROUTINES; ++i) add_routine("Routine " + std::to_string(i), {1});
    // Worked out once before the threads start, so both sides run for the same date.
    const LocalDate monday = local_date_of(MONDAY_0800);
    std::barrier start(2);
    std::vector<int64_t> counts(2);
    std::vector<std::thread> runners;
    for (int side = 0; side < 2; ++side) {
        // side is captured by value because the loop changes it while the thread may still be
        // starting. Each thread writes only its own element of counts, which is read after the
        // joins.
        runners.emplace_back([&, side] {
            Connection own = file.open();
            // Both connections are open before either side goes on, which makes the two runs
            // likely to overlap.
            start.arrive_and_wait();
            counts[side] = run_due_routines(own, monday, MONDAY_0800);
        });
    }
    for (std::thread& runner : runners) runner.join();
    // How the routines are split between the sides is left open, 25 and 15 being as good as 40 and
    // 0; only the sum is fixed.
    EXPECT_EQ(counts[0] + counts[1], ROUTINES);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tasks"), ROUTINES);
    // Rules out a total of 40 in which one routine has two tasks and another none.
    EXPECT_EQ(scalar(db, "SELECT COUNT(DISTINCT routine_id) FROM tasks"), ROUTINES);
}

}  // namespace
}  // namespace quillmark::plan
