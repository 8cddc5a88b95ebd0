#include "shell/call_threads.hpp"

#include <utility>

namespace quillmark::shell {

void CallThreads::start(Call call) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (stopping_) return;
    // Calls that have ended are joined here, so a long session keeps no finished threads.
    running_.remove_if([](const Running& entry) { return entry.done.load(); });
    Running& entry = running_.emplace_back();
    entry.thread = std::jthread([&done = entry.done, call = std::move(call)](std::stop_token stop) {
        call(std::move(stop));
        done = true;
    });
}

void CallThreads::stop() {
    const std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
    for (Running& entry : running_) entry.thread.request_stop();
}

void CallThreads::stop_and_join() {
    std::list<Running> running;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        running.swap(running_);
    }
    for (Running& entry : running) entry.thread.request_stop();
    // Joined outside the lock: a call may start another while it ends.
    running.clear();
}

}  // namespace quillmark::shell
