// Waiting for another connection's lock on the plan file: up to the time-out, and no longer once
// the wait is called off from another thread, while a transaction that holds the lock already is
// not touched.
#include "plan/lock_wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "plan/database.hpp"
#include "store_fixture.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::error_of;
using testing::PlanFile;
using testing::scalar;

// What taking the write lock came to ("no error" when taken), and how long it took.
struct Taking {
    std::string error;
    milliseconds took;
};

Taking take_write_lock(Connection& db) {
    const Clock::time_point from = Clock::now();
    std::string error = error_of([&] { db.exec("BEGIN IMMEDIATE"); });
    return {error, std::chrono::duration_cast<milliseconds>(Clock::now() - from)};
}

// Takes the write lock on a thread of its own; returns once that thread has begun.
std::future<Taking> take_write_lock_aside(Connection& db) {
    auto begun = std::make_shared<std::promise<void>>();
    std::future<void> started = begun->get_future();
    auto taken = std::async(std::launch::async, [&db, begun] {
        begun->set_value();
        return take_write_lock(db);
    });
    started.wait();
    return taken;
}

class LockWaitTest : public ::testing::Test {
  protected:
    PlanFile file_;
    Connection holder_ = file_.open();

    void SetUp() override { holder_.exec("BEGIN IMMEDIATE"); }
};

TEST_F(LockWaitTest, AWaitThatRunsOutFailsAsLockedAfterItsTimeOut) {
    Connection db = open_database(file_.path(), std::make_shared<LockWait>(milliseconds(200)));
    const Taking taking = take_write_lock(db);
    EXPECT_EQ(taking.error, "database is locked");
    EXPECT_GE(taking.took, milliseconds(200));
}

TEST_F(LockWaitTest, TheLockLetGoWhileWaitingIsTaken) {
    Connection db = file_.open();
    auto taken = take_write_lock_aside(db);
    holder_.exec("ROLLBACK");
    EXPECT_EQ(taken.get().error, "no error");
    db.exec("INSERT INTO plan_meta (key, value) VALUES ('mine', 'x')");
    db.exec("COMMIT");
    EXPECT_EQ(scalar(holder_, "SELECT count(*) FROM plan_meta WHERE key = 'mine'"), 1);
}

TEST_F(LockWaitTest, CalledOffTheWaitUnderWayEndsAtOnceAndLaterOnesDoNotBegin) {
    Connection db = file_.open();
    auto taken = take_write_lock_aside(db);
    db.lock_wait()->call_off();
    const Taking first = taken.get();
    EXPECT_EQ(first.error, "database is locked");
    // Well under the ten seconds it would have waited, however busy the machine.
    EXPECT_LT(first.took, milliseconds(DB_BUSY_TIMEOUT_MS / 2));
    const Taking again = take_write_lock(db);
    EXPECT_EQ(again.error, "database is locked");
    EXPECT_LT(again.took, milliseconds(DB_BUSY_TIMEOUT_MS / 2));

    // What needs no wait still runs: a read beside the holder, and a write once it has gone.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM plan_meta WHERE key = 'mine'"), 0);
    holder_.exec("ROLLBACK");
    db.exec("INSERT INTO plan_meta (key, value) VALUES ('mine', 'x')");
    EXPECT_EQ(scalar(holder_, "SELECT count(*) FROM plan_meta WHERE key = 'mine'"), 1);
}

TEST_F(LockWaitTest, ATransactionHoldingTheLockRunsToItsEndWhenTheWaitsAreCalledOff) {
    holder_.exec("ROLLBACK");
    Connection db = file_.open();
    db.exec("BEGIN IMMEDIATE");
    db.lock_wait()->call_off();
    db.exec("INSERT INTO plan_meta (key, value) VALUES ('mine', 'x')");
    db.exec("COMMIT");
    EXPECT_EQ(scalar(holder_, "SELECT count(*) FROM plan_meta WHERE key = 'mine'"), 1);
}

}  // namespace
}  // namespace quillmark::plan
