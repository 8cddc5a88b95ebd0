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

#include "../common/window_process.hpp"

namespace {

using namespace quillmark::bench;

constexpr double TARGET_START_RATIO = 1.1;
constexpr double TARGET_PSS_MB = 300;
constexpr int kMarkTimeoutMs = 30000;
// How long after its page loaded the application gets to list the tasks on its own.
constexpr int kOwnListingMs = 5000;
// Idle time after the mark before the memory is read.
constexpr int kIdleMs = 3000;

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
    try {
        const DisplayAndBus desktop;
        Program app{"quillmark",
                    {argv[1]},
                    session_env(root / "app", desktop.display, desktop.bus_address),
                    "plan_list_tasks-answered"};
        const Program blank{"bare window",
                            {argv[2]},
                            session_env(root / "blank", desktop.display, desktop.bus_address),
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
        const bool start_met = ratio <= TARGET_START_RATIO;
        // The tree may not grow past the bare window's, whatever the machine's absolute figures.
        const bool pss_met = pss <= TARGET_PSS_MB && pss <= base_pss;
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
            "MB   target <= %.0f MB and <= the bare window's: %s\n",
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
