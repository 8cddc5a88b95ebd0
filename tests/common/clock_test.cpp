/*
 * Checks now_seconds() against the system's real-time clock under several time zones, then that an
 * override replaces it until cleared. TZ and the override are process-wide, so the tests end by
 * setting UTC and clearing the override.
 */
#include "common/clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace quillmark {
namespace {

// The precise wall clock: time() may read a coarser clock that lags behind at a second boundary.
int64_t wall_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

TEST(Clock, FollowsTheSystemClockInAnyTimeZone) {
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "America/St_Johns"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // Two readings bracket the call, so a second ticking over in between cannot fail the test.
        const int64_t before = wall_seconds();
        const int64_t now = now_seconds();
        const int64_t after = wall_seconds();
        EXPECT_LE(before, now) << zone;
        EXPECT_LE(now, after) << zone;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST(Clock, OverrideHoldsForEveryThreadUntilCleared) {
    set_now_override(1'700'000'000);
    int64_t seen_elsewhere = 0;
    std::thread([&] { seen_elsewhere = now_seconds(); }).join();
    EXPECT_EQ(seen_elsewhere, 1'700'000'000);
    EXPECT_EQ(now_seconds(), 1'700'000'000);
    // Zero is a time like any other; it takes nullopt to clear the override.
    set_now_override(0);
    EXPECT_EQ(now_seconds(), 0);
    set_now_override(std::nullopt);
    EXPECT_GT(now_seconds(), 1'700'000'000);
}

}  // namespace
}  // namespace quillmark
