#pragma once
// The threads of calls that block for long off the event loop (a relay call, an update's check or
// download). Their owner stops them at exit: it asks each to stop, through the token its transfer
// watches, and joins it, so no call is cut off part-way by the end of the process.
#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quillmark::shell {

class CallThreads {
  public:
    // A call's body; it ends soon once `stop` is requested. It must not throw.
    using Call = std::function<void(std::stop_token stop)>;

    CallThreads() = default;
    ~CallThreads() { stop_and_join(); }
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;

    // Runs `call` on a thread of its own; any thread. Once stopping has begun nothing more is
    // started and `call` is dropped unrun.
    void start(Call call);

    // Asks every running call to stop, without waiting for them; later starts run nothing.
    void stop();

    // Asks every running call to stop and waits for all of them; later starts run nothing.
    void stop_and_join();

  private:
    struct Running {
        std::atomic<bool> done{false};
        std::jthread thread;
    };

    std::mutex mutex_;
    bool stopping_ = false;
    std::list<Running> running_;  // a list: each thread marks its own entry, which must not move
};

}  // namespace quillmark::shell
