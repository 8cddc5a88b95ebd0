#include "shell/restart.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/error.hpp"
#include "common/owned_fd.hpp"
#include "common/text.hpp"
#include "shell/gobject.hpp"

namespace quillmark::shell {

namespace {

constexpr std::string_view kStarted = "started\n";
constexpr std::string_view kHandedOver = "handed over\n";
// Where the new process finds what it is handed.
constexpr int kNoticeFd = 3;
constexpr int kOutFd = 4;
constexpr int kErrFd = 5;

[[noreturn]] void fail_system(const char* what) {
    throw Error(std::string(what) + ": " + std::strerror(errno));
}

bool is_open(int fd) {
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

// A restarter that has gone meanwhile (its window closed) is no reason for this process to end.
void send_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads what has arrived on a notice without waiting; false once the other end has closed it.
bool receive_arrived(int fd, std::string& heard) {
    char buffer[64];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        heard.append(buffer, static_cast<std::size_t>(n));
    }
}

// The new process's wait for the hand-over, once it has said it has started.
struct HandOverWait {
    OwnedFd notice;
    std::function<void()> handed_over;
    std::string heard;
};

gboolean hand_over_heard(gint fd, GIOCondition, gpointer data) {
    auto& wait = *static_cast<HandOverWait*>(data);
    // A restarter that has ended cannot hand over: its window has gone with it.
    const bool open = receive_arrived(fd, wait.heard);
    if (open && wait.heard.find(kHandedOver) == std::string::npos) return G_SOURCE_CONTINUE;
    wait.handed_over();
    return G_SOURCE_REMOVE;
}

// All that was written to an in-memory file from its start, whatever its offset now.
std::string read_from_start(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

RestartOutcome started_outcome() {
    RestartOutcome outcome;
    outcome.started = true;
    return outcome;
}

RestartOutcome failed_outcome(std::string error) {
    RestartOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

}  // namespace

// A start under way: the new process, its notice and its output, until `done` has been called. It
// lives as long as the watch on the new process, which also reaps a process that started.
struct StartAttempt {
    StartAttempt(GPid p, OwnedFd n, OwnedFd o, std::chrono::milliseconds w,
                 std::function<void(RestartOutcome)> d)
        : pid(p), notice(std::move(n)), output(std::move(o)), wait(w), done(std::move(d)) {}

    GPid pid;
    OwnedFd notice;
    OwnedFd output;
    std::chrono::milliseconds wait;
    std::function<void(RestartOutcome)> done;
    std::string heard;
    guint notice_source = 0;
    guint timeout_source = 0;
    bool finished = false;
    bool started = false;  // said so in time: the new process waits for the hand-over

    // Reads what has arrived on the notice without waiting; true once "started" is among it.
    bool heard_started() {
        receive_arrived(notice.get(), heard);
        return heard.find(kStarted) != std::string::npos;
    }

    void finish(RestartOutcome outcome) {
        if (finished) return;
        finished = true;
        started = outcome.started;
        if (notice_source != 0) g_source_remove(notice_source);
        if (timeout_source != 0) g_source_remove(timeout_source);
        notice_source = timeout_source = 0;
        // Whatever a process that failed to start left in its session goes with it.
        if (!outcome.started) ::kill(-pid, SIGKILL);
        outcome.output = read_from_start(output.get());
        done(std::move(outcome));
    }
};

namespace {

gboolean notice_ready(gint, GIOCondition condition, gpointer data) {
    auto& attempt = *static_cast<StartAttempt*>(data);
    if (attempt.heard_started()) {
        attempt.notice_source = 0;
        attempt.finish(started_outcome());
        return G_SOURCE_REMOVE;
    }
    // Closed without a word: its end, or the time allowed, decides.
    if ((condition & (G_IO_HUP | G_IO_ERR)) != 0) {
        attempt.notice_source = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

gboolean start_timed_out(gpointer data) {
    auto& attempt = *static_cast<StartAttempt*>(data);
    attempt.timeout_source = 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(attempt.wait).count();
    const std::string line = last_line(read_from_start(attempt.output.get()));
    attempt.finish(failed_outcome(
        "The new process did not start within " + std::to_string(seconds) +
        (seconds == 1 ? " second" : " seconds") + (line.empty() ? "" : ": " + line)));
    return G_SOURCE_REMOVE;
}

void child_ended(GPid pid, gint status, gpointer data) {
    auto& attempt = **static_cast<std::shared_ptr<StartAttempt>*>(data);
    g_spawn_close_pid(pid);
    // A "started" written just before the end counts, whichever the loop saw first.
    if (attempt.heard_started()) return attempt.finish(started_outcome());
    attempt.finish(
        failed_outcome(ended_before_start(status, read_from_start(attempt.output.get()))));
}

}  // namespace

std::optional<StartNoticeFds> parse_start_notice(std::string_view text) {
    StartNoticeFds fds;
    int* const fields[] = {&fds.notice, &fds.out, &fds.err};
    std::size_t at = 0;
    for (int* field : fields) {
        while (at < text.size() && text[at] == ' ') ++at;
        const std::size_t from = at;
        int value = 0;
        while (at < text.size() && g_ascii_isdigit(text[at]) && at - from < 6)
            value = value * 10 + (text[at++] - '0');
        if (at == from || value <= STDERR_FILENO) return std::nullopt;
        *field = value;
    }
    if (at != text.size()) return std::nullopt;
    return fds;
}

StartNotice StartNotice::take() {
    const char* value = std::getenv(kStartNoticeVariable);
    if (!value) return {};
    const auto fds = parse_start_notice(value);
    g_unsetenv(kStartNoticeVariable);
    if (!fds || !is_open(fds->notice) || !is_open(fds->out) || !is_open(fds->err)) return {};
    // Nothing this process starts (the web engine's processes) holds them.
    for (const int fd : {fds->notice, fds->out, fds->err}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return StartNotice(*fds);
}

StartNotice::StartNotice(StartNoticeFds fds) : notice_(fds.notice), out_(fds.out), err_(fds.err) {}

void StartNotice::started(std::function<void()> handed_over) {
    if (!notice_) return;
    send_all(notice_.get(), kStarted);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out_.get(), STDOUT_FILENO);
    ::dup2(err_.get(), STDERR_FILENO);
    out_.reset();
    err_.reset();
    const int notice = notice_.get();
    auto* wait = new HandOverWait{std::move(notice_), std::move(handed_over), {}};
    g_unix_fd_add_full(G_PRIORITY_DEFAULT, notice,
                       static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), hand_over_heard,
                       wait, [](gpointer data) { delete static_cast<HandOverWait*>(data); });
}

StartUnderWay start_and_await(const std::vector<std::string>& argv, Streams streams,
                              std::chrono::milliseconds wait,
                              std::function<void(RestartOutcome)> done) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        fail_system("Could not make the restart's notice");
    OwnedFd notice(pair[0]);
    const OwnedFd child_notice(pair[1]);
    OwnedFd output(::memfd_create("quillmark-restart-output", MFD_CLOEXEC));
    if (output.get() < 0) fail_system("Could not keep the new process's output");
    // A stream the restarter does not have is nowhere for the new process either.
    const OwnedFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    const int out = is_open(streams.out) ? streams.out : null.get();
    const int err = is_open(streams.err) ? streams.err : null.get();

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    gchar** env = g_get_environ();
    const std::string handed =
        std::to_string(kNoticeFd) + " " + std::to_string(kOutFd) + " " + std::to_string(kErrFd);
    env = g_environ_setenv(env, kStartNoticeVariable, handed.c_str(), TRUE);
    const gint source_fds[] = {child_notice.get(), out, err};
    const gint target_fds[] = {kNoticeFd, kOutFd, kErrFd};

    GPid pid = 0;
    GErrorOut error;
    // Its own session: it outlives this process's group and whatever ends it.
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL);
    const gboolean spawned = g_spawn_async_with_pipes_and_fds(
        nullptr, args.data(), env, flags, [](gpointer) { setsid(); }, nullptr, -1, output.get(),
        output.get(), source_fds, target_fds, G_N_ELEMENTS(source_fds), &pid, nullptr, nullptr,
        nullptr, &error);
    g_strfreev(env);
    if (!spawned) throw Error(error.message());

    auto attempt = std::make_shared<StartAttempt>(pid, std::move(notice), std::move(output), wait,
                                                  std::move(done));
    StartAttempt* held = attempt.get();
    held->notice_source =
        g_unix_fd_add(held->notice.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      notice_ready, held);
    held->timeout_source = g_timeout_add(static_cast<guint>(wait.count()), start_timed_out, held);
    StartUnderWay under_way(attempt);
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, held->pid, child_ended,
        new std::shared_ptr<StartAttempt>(std::move(attempt)),
        [](gpointer data) { delete static_cast<std::shared_ptr<StartAttempt>*>(data); });
    return under_way;
}

void StartUnderWay::stop(std::string why) const {
    if (const auto attempt = attempt_.lock()) attempt->finish(failed_outcome(std::move(why)));
}

void StartUnderWay::hand_over() const {
    if (const auto attempt = attempt_.lock(); attempt && attempt->started)
        send_all(attempt->notice.get(), kHandedOver);
}

std::string ended_before_start(int wait_status, std::string_view output) {
    std::string why = "The new process ";
    if (WIFSIGNALED(wait_status))
        why += "was ended by signal " + std::to_string(WTERMSIG(wait_status));
    else
        why += "ended with exit status " + std::to_string(WEXITSTATUS(wait_status));
    why += " before it had started";
    const std::string line = last_line(output);
    return line.empty() ? why : why + ": " + line;
}

std::string last_line(std::string_view text) {
    const std::string whole = trim(text);
    const std::size_t nl = whole.rfind('\n');
    return nl == std::string::npos ? whole : trim(std::string_view(whole).substr(nl + 1));
}

}  // namespace quillmark::shell
