// Starts the desktop application and a bare WebKitGTK window on a private Xvfb display and D-Bus
// session bus, alternating them run by run, and prints medians of: the time from starting the
// process to its mark (the application's first task listing answered to the page; the bare window's
// empty page loaded), and the proportional memory (PSS) of the whole process tree at idle, the web
// engine's helper processes included. Exits 1 when a target is missed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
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

#include "../common/spawn.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double TARGET_START_RATIO = 1.1;
constexpr double TARGET_PSS_MB = 300;
constexpr int kMarkTimeoutMs = 30000;
// How long after its page loaded the application gets to list the tasks on its own.
constexpr int kOwnListingMs = 5000;
// Idle time after the mark before the memory is read.
constexpr int kIdleMs = 3000;

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A descriptor moved above the standard ones, so that a dup2 onto fd 3 in the child never
// finds it already there.
int high_fd(int fd) {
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
std::optional<long long> mark_stamp(const std::string& line, const std::string& mark) {
    std::istringstream in(line);
    std::string who, name;
    long long stamp = 0;
    if (!(in >> who >> name >> stamp) || who.empty() || who.back() != ':' || name != mark)
        return std::nullopt;
    return stamp;
}

auto has_mark(const std::string& mark) {
    return [mark](const std::string& line) { return mark_stamp(line, mark).has_value(); };
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process and all its descendants, the process first.
std::vector<pid_t> process_tree(pid_t root) {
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

struct ProcessMemory {
    std::string name;
    double pss_mb;
    // Pages no other process maps; unlike PSS, it does not move with what else runs on the machine.
    double private_mb;
};

// PSS and private memory from smaps_rollup, in MB (10^6 bytes); the kernel counts in KiB.
std::vector<ProcessMemory> tree_memory(const std::vector<pid_t>& tree) {
    std::vector<ProcessMemory> out;
    for (pid_t pid : tree) {
        const fs::path dir = "/proc/" + std::to_string(pid);
        std::istringstream rollup(read_text(dir / "smaps_rollup"));
        std::string key;
        double kib = -1, private_kib = 0, value = 0;
        while (rollup >> key)
            if (key == "Pss:") {
                rollup >> kib;
            } else if (key == "Private_Clean:" || key == "Private_Dirty:") {
                rollup >> value;
                private_kib += value;
            }
        if (kib < 0) continue;  // gone, or a zombie waiting to be reaped
        std::string name = read_text(dir / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        out.push_back({name, kib * 1024 / 1e6, private_kib * 1024 / 1e6});
    }
    return out;
}

double sum(const std::vector<ProcessMemory>& memory, double ProcessMemory::*field) {
    double total = 0;
    for (const auto& m : memory) total += m.*field;
    return total;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string mark;  // the mark the start is timed to
};

struct Run {
    double start_ms;
    std::optional<double> load_ms;  // the page's load finished, when the program marks it
    std::vector<ProcessMemory> memory;
};

Run measure(const Program& program) {
    const long long started = now_ns();
    Process process(program.argv, program.env, 2);
    const auto line = process.wait_line(has_mark(program.mark), kMarkTimeoutMs);
    if (!line) {
        std::string tail;
        const auto& lines = process.lines();
        for (std::size_t i = lines.size() > 10 ? lines.size() - 10 : 0; i < lines.size(); ++i)
            tail += "\n  " + lines[i];
        throw std::runtime_error(program.label + " gave no \"" + program.mark + "\" mark" +
                                 (tail.empty() ? std::string() : ":" + tail));
    }
    Run run{static_cast<double>(*mark_stamp(*line, program.mark) - started) / 1e6, {}, {}};
    if (const auto load = process.wait_line(has_mark("load-finished"), 0))
        run.load_ms = static_cast<double>(*mark_stamp(*load, "load-finished") - started) / 1e6;
    process.drain(kIdleMs);
    const auto tree = process_tree(process.pid());
    run.memory = tree_memory(tree);
    process.stop(std::vector<pid_t>(tree.begin() + 1, tree.end()));
    return run;
}

// Whether the embedded page lists the tasks on its own once it has loaded.
bool page_lists_on_its_own(const Program& app) {
    Process process(app.argv, app.env, 2);
    if (!process.wait_line(has_mark("load-finished"), kMarkTimeoutMs))
        throw std::runtime_error(app.label + " never finished loading its page");
    const bool lists = process.wait_line(has_mark(app.mark), kOwnListingMs).has_value();
    const auto tree = process_tree(process.pid());
    process.stop(std::vector<pid_t>(tree.begin() + 1, tree.end()));
    return lists;
}

std::vector<std::string> session_env(const fs::path& dir, const std::string& display,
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

std::string breakdown(const std::vector<ProcessMemory>& memory) {
    std::string text;
    char item[96];
    for (const auto& m : memory) {
        std::snprintf(item, sizeof item, "%s%s %.1f", text.empty() ? "" : ", ", m.name.c_str(),
                      m.pss_mb);
        text += item;
    }
    return text;
}

std::string series(const std::vector<double>& values) {
    std::string text;
    char item[32];
    for (double v : values) {
        std::snprintf(item, sizeof item, "%s%.0f", text.empty() ? "" : " ", v);
        text += item;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: desktop_bench <path of quillmark> <path of blank_window> [runs]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    signal(SIGPIPE, SIG_IGN);
    // The web engine's helpers outlive their parent for a moment; they come back here to be reaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char pattern[] = "/tmp/quillmark-desktop-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const fs::path root = pattern;
    int status = 0;
    std::vector<std::string> plain_env;
    if (const char* path = std::getenv("PATH")) plain_env.push_back(std::string("PATH=") + path);
    try {
        Process xvfb(
            {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
            plain_env, 3);
        const auto display = xvfb.wait_line([](const std::string&) { return true; }, 10000);
        if (!display) throw std::runtime_error("Xvfb did not start");
        Process bus({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, plain_env, 1);
        const auto address = bus.wait_line([](const std::string&) { return true; }, 10000);
        if (!address) throw std::runtime_error("dbus-daemon did not start");

        Program app{"quillmark",
                    {argv[1]},
                    session_env(root / "app", ":" + *display, *address),
                    "plan_list_tasks-answered"};
        const Program blank{"bare window",
                            {argv[2]},
                            session_env(root / "blank", ":" + *display, *address),
                            "load-finished"};

        // The first start creates the data folder and database; it also finds out whether the
        // page asks for the task listing itself.
        app.env.push_back("QUILLMARK_TEST_STARTUP_PROBE=1");
        const bool own_listing = page_lists_on_its_own(app);
        if (!own_listing) app.env.back() = "QUILLMARK_TEST_STARTUP_PROBE=ask";
        measure(blank);
        std::printf("%s\n", own_listing
                                ? "embedded page: lists the tasks itself; timed to its listing"
                                : "embedded page: does not list the tasks itself; the test probe "
                                  "lists once when the page has loaded, timed to that answer");

        std::vector<double> app_start, app_load, app_pss, app_private, blank_start, blank_pss,
            blank_private;
        Run app_last, blank_last;
        for (int i = 0; i < runs; ++i) {
            // Alternating which goes first spreads any drift of the machine over both.
            const bool app_first = i % 2 == 0;
            Run a, b;
            if (app_first) a = measure(app);
            b = measure(blank);
            if (!app_first) a = measure(app);
            app_start.push_back(a.start_ms);
            if (a.load_ms) app_load.push_back(*a.load_ms);
            app_pss.push_back(sum(a.memory, &ProcessMemory::pss_mb));
            app_private.push_back(sum(a.memory, &ProcessMemory::private_mb));
            blank_start.push_back(b.start_ms);
            blank_pss.push_back(sum(b.memory, &ProcessMemory::pss_mb));
            blank_private.push_back(sum(b.memory, &ProcessMemory::private_mb));
            app_last = std::move(a);
            blank_last = std::move(b);
        }

        const double start = median(app_start), base_start = median(blank_start);
        const double ratio = start / base_start;
        const double pss = median(app_pss), base_pss = median(blank_pss);
        const bool start_met = ratio <= TARGET_START_RATIO, pss_met = pss <= TARGET_PSS_MB;
        std::printf("runs: %d each, alternating; memory read %d ms after the mark\n", runs,
                    kIdleMs);
        std::printf(
            "start to first task listing answered (median)  %8.1f ms   bare window to "
            "empty page loaded %.1f ms   ratio %.2f   target <= %.1fx: %s\n",
            start, base_start, ratio, TARGET_START_RATIO, start_met ? "met" : "MISSED");
        if (!app_load.empty())
            std::printf("  quillmark start to its page loaded (median)   %8.1f ms\n",
                        median(app_load));
        std::printf("  quillmark runs (ms): %s\n  bare window runs (ms): %s\n",
                    series(app_start).c_str(), series(blank_start).c_str());
        std::printf(
            "PSS of the process tree at idle (median)        %8.1f MB   bare window %.1f "
            "MB   target <= %.0f MB: %s\n",
            pss, base_pss, TARGET_PSS_MB, pss_met ? "met" : "MISSED");
        std::printf("  quillmark runs (MB): %s\n  bare window runs (MB): %s\n",
                    series(app_pss).c_str(), series(blank_pss).c_str());
        std::printf(
            "  private memory of the tree (median)           %8.1f MB   bare window %.1f MB\n",
            median(app_private), median(blank_private));
        std::printf("  PSS by process, last run (MB): quillmark: %s\n    bare window: %s\n",
                    breakdown(app_last.memory).c_str(), breakdown(blank_last.memory).c_str());
        status = start_met && pss_met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "desktop benchmark failed: %s\n", e.what());
        status = 2;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
