#pragma once
// The thread that runs the page's plan commands. It owns the desktop's connection (the shared
// state) and runs one job at a time in the order they were posted, so the window's thread never
// waits on SQLite and commands still see each other's writes in the order the page sent them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/app_state.hpp"

namespace quillmark::app {

class CommandWorker {
  public:
    using Job = std::function<void(const std::shared_ptr<AppState>&)>;

    explicit CommandWorker(std::shared_ptr<AppState> state);
    // Runs the jobs still queued (a command the page sent before the window closed is not lost,
    // unless the page dropped it), then joins the thread.
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Queues a job behind those already posted; any thread. A job must not throw.
    void post(Job job);

    // Drops the jobs not begun, and every job posted from now on, unrun: each is destroyed, which
    // answers its call as ended without an answer. The job under way stops waiting for another
    // connection's lock and fails as a wait that ran out does; one that holds the lock runs to its
    // end. What the user chose to lose is then not stored behind their back, and the worker ends
    // at once. Any thread.
    void drop_queued();

    // The state the jobs run on, for the test build's synchronous path.
    const std::shared_ptr<AppState>& state() const { return state_; }

  private:
    void run();

    std::shared_ptr<AppState> state_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    bool dropping_ = false;
    std::thread thread_;  // last: it starts once everything it reads exists
};

}  // namespace quillmark::app
