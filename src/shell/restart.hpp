#pragma once
// A restart that never leaves the user without the program, nor shows two of it. The new process
// starts in a session of its own, its output kept, and is handed a descriptor on which it says
// that it has started (its window made but not shown, the plan open); only then does the old one
// hand over: its window leaves the screen, it says so on the same descriptor, and the new process
// shows its window. A new process that ends first, or does not start in time, or whose start is
// stopped, fails the restart: it is killed with whatever it started, never having shown a window,
// and the old process stays.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/owned_fd.hpp"

namespace quillmark::shell {

// Names, in the new process's environment, the descriptors it is handed: "<notice> <out> <err>",
// the one to say "started" and hear the hand-over on, and the standard output and error of the
// process that restarted it.
inline constexpr const char* kStartNoticeVariable = "QUILLMARK_START_NOTICE";

struct StartNoticeFds {
    int notice = -1;
    int out = -1;
    int err = -1;
};

// The variable's value read; nothing when it is not three descriptor numbers above standard error.
std::optional<StartNoticeFds> parse_start_notice(std::string_view text);

// The new process's side, taken once at the very start of the process, before any thread.
class StartNotice {
  public:
    // Takes the variable out of the environment, so that nothing this process starts inherits it;
    // empty when the process was not started by a restart.
    static StartNotice take();

    StartNotice() = default;
    StartNotice(StartNotice&& other) noexcept = default;
    StartNotice& operator=(StartNotice&&) = delete;
    StartNotice(const StartNotice&) = delete;
    StartNotice& operator=(const StartNotice&) = delete;

    // Whether the process was started by a restart: its window waits for the hand-over.
    bool restarted() const { return static_cast<bool>(notice_); }

    // Says "started" to the restarter, and takes its standard output and error as this process's
    // own from now on (until now both went to the restarter). Then calls `handed_over` once on the
    // thread-default main loop, when the restarter has handed over (its window has gone) or has
    // ended, whichever comes first. Once; nothing when empty.
    void started(std::function<void()> handed_over);

  private:
    explicit StartNotice(StartNoticeFds fds);
    OwnedFd notice_;
    OwnedFd out_;
    OwnedFd err_;
};

// The restarter's side: how the new process's start went, and what it wrote until then.
struct RestartOutcome {
    bool started = false;
    std::string error;   // why it failed, when it did
    std::string output;  // its standard output and error until it started or failed
};

// The restarter's own standard output and error, which the new process takes once it has started.
struct Streams {
    int out;
    int err;
};

struct StartAttempt;

// A start under way, for the restarter to end before it has: its window closed, or the session
// is ending.
class StartUnderWay {
  public:
    explicit StartUnderWay(std::weak_ptr<StartAttempt> attempt) : attempt_(std::move(attempt)) {}

    // Kills the new process with whatever it started and calls `done` with a failed outcome that
    // says `why`, at once; nothing when `done` has been called already.
    void stop(std::string why) const;

    // Tells a new process that has started that this process's window has left the screen, so
    // that it shows its own; nothing when it has not started, or has ended.
    void hand_over() const;

  private:
    std::weak_ptr<StartAttempt> attempt_;
};

// Starts argv in a session of its own and calls `done` once on the thread-default main loop: when
// the new process has said "started", or when it ended before that, or when `wait` has passed, or
// when the start is stopped (its session is killed unless it started). Throws quillmark::Error with
// the system's text when it cannot start.
StartUnderWay start_and_await(const std::vector<std::string>& argv, Streams streams,
                              std::chrono::milliseconds wait,
                              std::function<void(RestartOutcome)> done);

// Why a new process that ended with `wait_status` (as waitpid gives it) before it had started
// failed the restart, with the last line it wrote.
std::string ended_before_start(int wait_status, std::string_view output);

// The last line of text that is not blank; empty when there is none.
std::string last_line(std::string_view text);

}  // namespace quillmark::shell
