// The restart's handshake: the new process is started in a session of its own with a notice and the
// restarter's streams, the restart succeeds only on its "started", and fails with why when it ends,
// is killed or hangs first, taking what it started with it; a new process that started shows its
// window only once the restarter has handed over.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "shell/restart.hpp"

namespace {

using quillmark::shell::ended_before_start;
using quillmark::shell::kStartNoticeVariable;
using quillmark::shell::last_line;
using quillmark::shell::parse_start_notice;
using quillmark::shell::RestartOutcome;
using quillmark::shell::start_and_await;
using quillmark::shell::StartNotice;
using quillmark::shell::StartUnderWay;
using quillmark::shell::Streams;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct NoticeCase {
    const char* text;
    std::optional<std::array<int, 3>> fds;
};

TEST(StartNoticeVariable, IsThreeDescriptorsAboveTheStandardStreams) {
    const NoticeCase cases[] = {
        {"3 4 5", std::array{3, 4, 5}},
        {"10 11 12", std::array{10, 11, 12}},
        {"", std::nullopt},
        {"3 4", std::nullopt},
        {"3 4 5 6", std::nullopt},
        {"3 4 5x", std::nullopt},
        {"2 4 5", std::nullopt},  // standard error is not handed
        {"3 4 0", std::nullopt},
        {"-3 4 5", std::nullopt},
        {"a b c", std::nullopt},
        {"3 4 99999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_start_notice(c.text);
        ASSERT_EQ(parsed.has_value(), c.fds.has_value()) << c.text;
        if (!parsed) continue;
        EXPECT_EQ((std::array{parsed->notice, parsed->out, parsed->err}), *c.fds) << c.text;
    }
}

TEST(RestartFailure, SaysHowTheNewProcessEndedAndItsLastLine) {
    struct Case {
        int status;
        const char* output;
        const char* why;
    };
    const Case cases[] = {
        {3 << 8, "starting\ncannot open display\n\n",
         "The new process ended with exit status 3 before it had started: cannot open display"},
        {0, "", "The new process ended with exit status 0 before it had started"},
        {SIGKILL, "  half a line",
         "The new process was ended by signal 9 before it had started: "
         "half a line"},
        {SIGSEGV, " \n\t\n", "The new process was ended by signal 11 before it had started"},
    };
    for (const auto& c : cases) EXPECT_EQ(ended_before_start(c.status, c.output), c.why);
    EXPECT_EQ(last_line("one\r\ntwo\r\n"), "two");
}

// A file under the test's own folder, read whole.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether process `pid` has ended, or ends within the bound: a signal is delivered a moment after
// it is sent.
bool ends(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;  // gone, and reaped
    pollfd ended{fd, POLLIN, 0};
    const bool done = ::poll(&ended, 1, 10000) == 1;
    ::close(fd);
    return done;
}

class Restart : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qlm-restart-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        ASSERT_EQ(::pipe2(out_, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err_, O_CLOEXEC), 0);
    }
    void TearDown() override {
        for (const int fd : {out_[0], out_[1], err_[0], err_[1]}) ::close(fd);
        fs::remove_all(dir_);
    }

    // Restarts into `sh -c script` and runs the loop until the outcome is in.
    RestartOutcome restart(const std::string& script, std::chrono::milliseconds wait = 60s) {
        std::optional<RestartOutcome> outcome;
        start_and_await({"/bin/sh", "-c", script}, Streams{out_[1], err_[1]}, wait,
                        [&](RestartOutcome o) { outcome = std::move(o); });
        while (!outcome) g_main_context_iteration(nullptr, TRUE);
        return *outcome;
    }

    // What has been written to one of the restarter's streams, once its writers have closed it.
    std::string drained(int (&pipe)[2]) {
        ::close(pipe[1]);
        pipe[1] = -1;
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    pid_t pid_in(const char* name) { return std::stoi(read_file(dir_ / name)); }

    fs::path dir_;
    int out_[2] = {-1, -1};
    int err_[2] = {-1, -1};
};

TEST_F(Restart, SucceedsOnStartedAndHandsTheNewProcessTheRestartersStreams) {
    const auto outcome = restart(
        "echo early; echo 'early error' >&2; echo started >&3; "
        "echo late >&4; echo 'late error' >&5");
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.output, "early\nearly error\n");
    EXPECT_EQ(drained(out_), "late\n");
    EXPECT_EQ(drained(err_), "late error\n");
}

TEST_F(Restart, FailsWithWhyWhenTheNewProcessEndsFirst) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"echo \"handed $QUILLMARK_START_NOTICE\" >&2; exit 7",
         "The new process ended with exit status 7 before it had started: handed 3 4 5"},
        {"exec 3>&-; echo closed the notice; exit 0",
         "The new process ended with exit status 0 before it had started: closed the notice"},
        {"echo start >&3; kill -9 $$",
         "The new process was ended by signal 9 before it had started"},
    };
    for (const auto& c : cases) {
        const auto outcome = restart(c.script);
        EXPECT_FALSE(outcome.started) << c.script;
        EXPECT_EQ(outcome.error, c.error) << c.script;
    }
}

TEST_F(Restart, KillsWhatAFailedStartLeftInItsSession) {
    const std::string helper = (dir_ / "helper").string();
    const auto outcome = restart("sleep 60 & echo $! > '" + helper + "'; exit 2");
    EXPECT_EQ(outcome.error, "The new process ended with exit status 2 before it had started");
    EXPECT_TRUE(ends(pid_in("helper")));
}

TEST_F(Restart, FailsAndKillsANewProcessThatDoesNotStartInTime) {
    const std::string self = (dir_ / "self").string();
    const auto outcome =
        restart("echo $$ > '" + self + "'; echo 'waiting for the display' >&2; exec sleep 60", 1s);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.error,
              "The new process did not start within 1 second: waiting for the display");
    EXPECT_TRUE(ends(pid_in("self")));
}

// The window closed, or the session ending, while the new process starts: it goes with what it
// started, and the restarter hears why at once.
TEST_F(Restart, StoppedKillsTheNewProcessWithWhatItStartedAndSaysWhy) {
    const fs::path ready = dir_ / "ready";
    ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
    int outcomes = 0;
    std::optional<RestartOutcome> outcome;
    const auto under_way = start_and_await(
        {"/bin/sh", "-c",
         "echo $$ > '" + (dir_ / "self").string() + "'; sleep 60 & echo $! > '" +
             (dir_ / "helper").string() + "'; echo 'opening the plan' >&2; echo > '" +
             ready.string() + "'; wait"},
        Streams{out_[1], err_[1]}, 60s, [&](RestartOutcome o) {
            ++outcomes;
            outcome = std::move(o);
        });
    read_file(ready);  // until it has written what it is and started its helper
    under_way.stop("The window was closed before the new process had started");
    ASSERT_EQ(outcomes, 1);
    EXPECT_FALSE(outcome->started);
    EXPECT_EQ(outcome->error, "The window was closed before the new process had started");
    EXPECT_EQ(outcome->output, "opening the plan\n");
    EXPECT_TRUE(ends(pid_in("self")));
    EXPECT_TRUE(ends(pid_in("helper")));
    under_way.stop("again");
    EXPECT_EQ(outcomes, 1);
}

TEST_F(Restart, StoppedOnceStartedChangesNothing) {
    int outcomes = 0;
    const auto under_way = start_and_await(
        {"/bin/sh", "-c",
         "echo $$ > '" + (dir_ / "self").string() + "'; echo started >&3; exec sleep 60"},
        Streams{out_[1], err_[1]}, 60s, [&](const RestartOutcome& o) {
            ++outcomes;
            EXPECT_TRUE(o.started);
        });
    while (outcomes == 0) g_main_context_iteration(nullptr, TRUE);
    under_way.stop("too late");
    EXPECT_EQ(outcomes, 1);
    const pid_t self = pid_in("self");
    EXPECT_EQ(::kill(self, 0), 0) << "a process that started is not the restart's to end";
    ::kill(self, SIGKILL);
    EXPECT_TRUE(ends(self));
}

// Once started, the new process hears from the restarter when its window has left the screen.
TEST_F(Restart, HandsOverOnlyToANewProcessThatStarted) {
    std::optional<RestartOutcome> outcome;
    const auto under_way = start_and_await(
        {"/bin/sh", "-c", "echo started >&3; read line <&3; echo \"heard $line\" >&4"},
        Streams{out_[1], err_[1]}, 60s, [&](RestartOutcome o) { outcome = std::move(o); });
    while (!outcome) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(outcome->started);
    under_way.hand_over();
    EXPECT_EQ(drained(out_), "heard handed over\n");

    // One that failed is gone, and is told nothing.
    const auto failed = start_and_await({"/bin/sh", "-c", "exit 3"}, Streams{out_[1], err_[1]}, 60s,
                                        [&](RestartOutcome o) { outcome = std::move(o); });
    outcome.reset();
    while (!outcome) g_main_context_iteration(nullptr, TRUE);
    EXPECT_FALSE(outcome->started);
    failed.hand_over();
}

TEST_F(Restart, ThatCannotStartAtAllThrows) {
    EXPECT_THROW(start_and_await({(dir_ / "missing").string()}, Streams{out_[1], err_[1]}, 60s,
                                 [](const RestartOutcome&) { FAIL() << "no outcome expected"; }),
                 quillmark::Error);
}

// The new process's side, in this process: its standard streams are put back afterwards.
TEST(StartNotice, SaysStartedOnceAndTakesTheHandedStreams) {
    int notice[2];
    int out[2];
    int err[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, notice), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const std::string handed =
        std::to_string(notice[1]) + " " + std::to_string(out[1]) + " " + std::to_string(err[1]);
    ::setenv(kStartNoticeVariable, handed.c_str(), 1);
    const int saved_out = ::dup(STDOUT_FILENO);
    const int saved_err = ::dup(STDERR_FILENO);
    {
        StartNotice restarter = StartNotice::take();
        EXPECT_EQ(std::getenv(kStartNoticeVariable), nullptr);
        // Nothing it starts inherits them.
        for (const int fd : {notice[1], out[1], err[1]})
            EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        int shown = 0;
        restarter.started([&] { ++shown; });
        restarter.started([&] { ++shown; });
        ASSERT_EQ(::write(STDOUT_FILENO, "to out\n", 7), 7);
        ASSERT_EQ(::write(STDERR_FILENO, "to err\n", 7), 7);
        ::dup2(saved_out, STDOUT_FILENO);
        ::dup2(saved_err, STDERR_FILENO);
        ASSERT_EQ(::write(notice[0], "handed over\n", 12), 12);
        while (shown == 0) g_main_context_iteration(nullptr, TRUE);
        EXPECT_EQ(shown, 1);
    }
    ::close(saved_out);
    ::close(saved_err);
    const auto read_all = [](int fd) {
        std::string text;
        char buffer[64];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return text;
    };
    // Every copy of the handed descriptors is closed now, so each read ends.
    EXPECT_EQ(read_all(notice[0]), "started\n");
    EXPECT_EQ(read_all(out[0]), "to out\n");
    EXPECT_EQ(read_all(err[0]), "to err\n");
}

TEST(StartNotice, OutlivesARestarterThatHasGone) {
    int notice[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, notice), 0);
    ::close(notice[0]);  // the old process's window was closed meanwhile
    const int out = ::dup(STDOUT_FILENO);
    const int err = ::dup(STDERR_FILENO);
    const std::string handed =
        std::to_string(notice[1]) + " " + std::to_string(out) + " " + std::to_string(err);
    ::setenv(kStartNoticeVariable, handed.c_str(), 1);
    StartNotice restarter = StartNotice::take();
    bool shown = false;
    restarter.started([&] { shown = true; });  // a broken pipe's signal would end this test here
    // Nobody is left to hand over: the window shows at once.
    while (!shown) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(::fcntl(notice[1], F_GETFD), -1);
}

// The window shows once the restarter has said it handed over or has ended, and not before.
TEST(StartNotice, WaitsForTheHandOverOrTheRestartersEnd) {
    const struct {
        const char* what;
        std::function<void(int)> restarter;  // given its end of the notice
    } cases[] = {
        {"said at once", [](int fd) { ASSERT_EQ(::write(fd, "handed over\n", 12), 12); }},
        {"said in pieces",
         [](int fd) {
             ASSERT_EQ(::write(fd, "handed", 6), 6);
             ASSERT_EQ(::write(fd, " over\n", 6), 6);
         }},
        {"ended", [](int fd) { ::shutdown(fd, SHUT_WR); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int notice[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, notice), 0);
        const std::string handed = std::to_string(notice[1]) + " " +
                                   std::to_string(::dup(STDOUT_FILENO)) + " " +
                                   std::to_string(::dup(STDERR_FILENO));
        ::setenv(kStartNoticeVariable, handed.c_str(), 1);
        StartNotice restarter = StartNotice::take();
        bool shown = false;
        restarter.started([&] { shown = true; });
        // "started" has arrived, and nothing else yet.
        char heard[16] = {};
        ASSERT_EQ(::read(notice[0], heard, sizeof heard), 8);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_FALSE(shown);
        c.restarter(notice[0]);
        while (!shown) g_main_context_iteration(nullptr, TRUE);
        EXPECT_EQ(::fcntl(notice[1], F_GETFD), -1) << "the notice is closed once heard";
        ::close(notice[0]);
    }
}

TEST(StartNotice, IsEmptyWithoutAUsableVariable) {
    for (const char* value : {"3 4", "900 901 902"}) {
        ::setenv(kStartNoticeVariable, value, 1);
        StartNotice restarter = StartNotice::take();
        EXPECT_EQ(std::getenv(kStartNoticeVariable), nullptr) << value;
        // Says nothing, leaves the streams alone, and has no window to show.
        restarter.started([] { ADD_FAILURE() << "shown"; });
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_NE(::fcntl(STDERR_FILENO, F_GETFD), -1);
    }
}

}  // namespace
