#pragma once
// A call run on a thread of its own, as the application runs one beside its window, for a case that
// acts on it while it is under way (stops it once the server has its request). The case waits for
// what it checks or for the call's end, whichever comes first: a call that failed before it got
// there says so at once, with its error, instead of leaving the case waiting.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/error_text.hpp"

namespace quillmark::testing {

class CallBeside {
  public:
    template <typename Call>
    explicit CallBeside(Call call)
        : thread_([this, call] {
              error_ = error_of(call);
              ended_ = true;
          }) {}
    ~CallBeside() {
        if (thread_.joinable()) thread_.join();
    }
    CallBeside(const CallBeside&) = delete;
    CallBeside& operator=(const CallBeside&) = delete;

    // Waits until `reached()` holds; false once the call has ended without it.
    template <typename Reached>
    bool wait_until(Reached reached) {
        while (!reached()) {
            if (ended_) return reached();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Waits for the call's end; the text of its error, or "(no error)".
    std::string finish() {
        if (thread_.joinable()) thread_.join();
        return error_;
    }

  private:
    std::string error_;
    std::atomic<bool> ended_ = false;
    std::thread thread_;  // last: it starts once what it writes exists
};

}  // namespace quillmark::testing
