/*
 * Jobs pass through one mutex-guarded queue from any posting thread to a single worker thread,
 * which takes them from the front. The destructor only asks the worker to stop, so the queue
 * drains first unless it was dropped.
 */
#include "desktop/command_worker.hpp"

#include <utility>

namespace quillmark::app {

CommandWorker::CommandWorker(std::shared_ptr<AppState> state)
    : state_(std::move(state)), thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CommandWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (!dropping_) {
            jobs_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    // Dropped, outside the lock: its call is answered as it goes.
    job = nullptr;
}

void CommandWorker::drop_queued() {
    // Declared outside the locked block, so the jobs are destroyed, and their calls answered,
    // after the mutex is released.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        dropping_ = true;
        dropped.swap(jobs_);
    }
    state_->call_off_lock_waits();
}

void CommandWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the queue unlocked, so posting never waits for a job to finish.
        job(state_);
    }
}

}  // namespace quillmark::app
