// The owner of the long calls' threads: stopping asks every call under way to stop, and waits for
// it unless asked only to stop, and nothing starts once stopping has begun.
#include "shell/call_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace quillmark::shell {
namespace {

// Calls that each wait until they are asked to stop, counting those that began and ended.
struct WaitingCalls {
    std::mutex mutex;
    std::condition_variable_any changed;
    int began = 0;
    std::atomic<int> ended{0};

    CallThreads::Call call() {
        return [this](std::stop_token stop) {
            std::unique_lock lock(mutex);
            ++began;
            changed.notify_all();
            changed.wait(lock, stop, [] { return false; });
            ++ended;
            changed.notify_all();
        };
    }
    void wait_until_begun(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return began == count; });
    }
    void wait_until_ended(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ended == count; });
    }
};

TEST(CallThreads, StoppingEndsEveryCallUnderWayAndWaitsForIt) {
    WaitingCalls calls;
    CallThreads threads;
    for (int i = 0; i < 3; ++i) threads.start(calls.call());
    calls.wait_until_begun(3);
    EXPECT_EQ(calls.ended, 0);
    threads.stop_and_join();
    EXPECT_EQ(calls.ended, 3);

    threads.start(calls.call());  // after stopping: dropped unrun
    threads.stop_and_join();
    EXPECT_EQ(calls.began, 3);
}

// Asked to stop without waiting (the window closed, the application's own work ends beside them):
// every call under way ends by itself, and nothing starts from then on.
TEST(CallThreads, AskedToStopEveryCallEndsWithoutBeingWaitedFor) {
    WaitingCalls calls;
    CallThreads threads;
    for (int i = 0; i < 2; ++i) threads.start(calls.call());
    calls.wait_until_begun(2);
    threads.stop();
    calls.wait_until_ended(2);

    threads.start(calls.call());  // after stopping: dropped unrun
    threads.stop_and_join();
    EXPECT_EQ(calls.began, 2);
}

TEST(CallThreads, TheOwnersEndWaitsForEveryCall) {
    std::atomic<int> ran{0};
    {
        CallThreads threads;
        for (int i = 0; i < 200; ++i) threads.start([&](std::stop_token) { ++ran; });
    }  // the owner's end joins whatever still runs
    EXPECT_EQ(ran, 200);
}

}  // namespace
}  // namespace quillmark::shell
