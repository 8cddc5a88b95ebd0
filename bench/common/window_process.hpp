#pragma once
// Shared by the benchmark drivers that run the desktop window: a started program whose output is
// read line by line (its timing marks), the process tree it leaves, and the private session
// folders a run gets.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "spawn.hpp"

namespace quillmark::bench {

namespace fs = std::filesystem;

inline long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A descriptor moved above the standard ones, so that a dup2 onto fd 3 in the child never
// finds it already there.
inline int high_fd(int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    if (moved < 0) throw std::runtime_error("fcntl failed");
    return moved;
}

// A started program whose one output descriptor (`captured`: 1, 2 or 3) is read line by line; its
// other standard descriptors go to /dev/null.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int captured) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const int read_end = high_fd(ends[0]);
        const int write_end = high_fd(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd = 0; fd <= 2; ++fd)
            if (fd != captured)
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                                 fd == 0 ? O_RDONLY : O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, write_end, captured);
        const int rc = quillmark::bench::spawn_program(pid_, argv, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(write_end);
        if (rc != 0) {
            close(read_end);
            throw std::runtime_error("could not start " + argv[0]);
        }
        fd_ = read_end;
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    pid_t pid() const { return pid_; }
    const std::vector<std::string>& lines() const { return lines_; }

    // Reads lines until one satisfies `match` (returned) or the time is up.
    template <class Match>
    std::optional<std::string> wait_line(Match match, int timeout_ms) {
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (match(lines_[i])) return lines_[i];
        const long long end = now_ns() + static_cast<long long>(timeout_ms) * 1000000;
        std::size_t checked = lines_.size();
        while (read_some(end)) {
            for (; checked < lines_.size(); ++checked)
                if (match(lines_[checked])) return lines_[checked];
        }
        return std::nullopt;
    }
    // Keeps reading (so that the program never blocks on a full pipe) for a while.
    void drain(int ms) {
        const long long end = now_ns() + static_cast<long long>(ms) * 1000000;
        while (read_some(end)) {
        }
    }

    // Ends the program and every process it started, and waits until they are gone.
    void stop(const std::vector<pid_t>& helpers = {}) {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!reaped(pid_, 5000)) {
            kill(pid_, SIGKILL);
            reaped(pid_, 5000);
        }
        // The helpers end when their parent is gone; being the subreaper, this process reaps them.
        for (pid_t helper : helpers) {
            if (!reaped(helper, 3000)) {
                kill(helper, SIGKILL);
                reaped(helper, 3000);
            }
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        pid_ = -1;
    }

  private:
    // False once the deadline passed or the output ended.
    bool read_some(long long end) {
        const long long left_ms = (end - now_ns()) / 1000000;
        if (left_ms <= 0 || fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left_ms)) <= 0) return now_ns() < end;
        char chunk[4096];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        partial_.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
        return true;
    }

    static bool reaped(pid_t pid, int timeout_ms) {
        const long long end = now_ns() + static_cast<long long>(timeout_ms) * 1000000;
        for (;;) {
            const pid_t r = waitpid(pid, nullptr, WNOHANG);
            if (r == pid || (r < 0 && kill(pid, 0) != 0)) return true;
            if (now_ns() > end) return false;
            usleep(10000);
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

// "<who>: <mark> <ns>" lines; the stamp of `mark`, if the line is one.
inline std::optional<long long> mark_stamp(const std::string& line, const std::string& mark) {
    std::istringstream in(line);
    std::string who, name;
    long long stamp = 0;
    if (!(in >> who >> name >> stamp) || who.empty() || who.back() != ':' || name != mark)
        return std::nullopt;
    return stamp;
}

inline auto has_mark(const std::string& mark) {
    return [mark](const std::string& line) { return mark_stamp(line, mark).has_value(); };
}

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process and all its descendants, the process first.
inline std::vector<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_text(entry.path() / "stat");
        const auto close_paren = stat.rfind(')');
        if (close_paren == std::string::npos) continue;
        std::istringstream rest(stat.substr(close_paren + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        children.emplace(parent, static_cast<pid_t>(std::stol(name)));
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it) tree.push_back(it->second);
    }
    return tree;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whole numbers, separated by spaces.
inline std::string series(const std::vector<double>& values) {
    std::string text;
    char item[32];
    for (double v : values) {
        std::snprintf(item, sizeof item, "%s%.0f", text.empty() ? "" : " ", v);
        text += item;
    }
    return text;
}

inline std::vector<std::string> session_env(const fs::path& dir, const std::string& display,
                                            const std::string& bus) {
    std::vector<std::string> env{"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + bus,
                                 "NO_AT_BRIDGE=1", "LANG=C.UTF-8", "TZ=UTC"};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_CONFIG_HOME", "config"},
                                                           {"XDG_CACHE_HOME", "cache"},
                                                           {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [key, name] : folders) {
        fs::create_directories(dir / name);
        fs::permissions(dir / name, fs::perms::owner_all, fs::perm_options::replace);
        env.push_back(std::string(key) + "=" + (dir / name).string());
    }
    return env;
}

// A private Xvfb display and D-Bus session bus, ended with the object.
struct DisplayAndBus {
    DisplayAndBus()
        : xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
               plain_env(), 3),
          bus({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, plain_env(), 1) {
        const auto number = xvfb.wait_line([](const std::string&) { return true; }, 10000);
        if (!number) throw std::runtime_error("Xvfb did not start");
        display = ":" + *number;
        const auto address = bus.wait_line([](const std::string&) { return true; }, 10000);
        if (!address) throw std::runtime_error("dbus-daemon did not start");
        bus_address = *address;
    }

    static std::vector<std::string> plain_env() {
        std::vector<std::string> env;
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        return env;
    }

    Process xvfb;
    Process bus;
    std::string display;
    std::string bus_address;
};

}  // namespace quillmark::bench
