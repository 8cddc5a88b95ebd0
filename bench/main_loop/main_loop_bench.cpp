// Starts the desktop application on a plan of many open tasks, on a private Xvfb display and D-Bus
// session bus, and reads its event-loop probe: for each listing the page asks for, the longest
// stretch in which the window's event loop did not run, from the ask until the answer reached the
// page. Each run alternates the build's own path (the plan's commands on their worker thread) with
// the same build running them on the window's thread, as they once ran; prints the medians of both.
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../common/plan_fill.hpp"
#include "../common/window_process.hpp"

namespace {

using namespace quillmark::bench;

constexpr int kListingsPerRun = 3;
constexpr int kRunTimeoutMs = 600000;

struct Listing {
    double stall_ms;
    double round_trip_ms;
};

// "quillmark-probe: stall <ns> listed <ns>"
std::optional<Listing> listing_of(const std::string& line) {
    std::istringstream in(line);
    std::string who, mark, listed;
    long long stall = 0, round_trip = 0;
    if (!(in >> who >> mark >> stall >> listed >> round_trip) || who != "quillmark-probe:" ||
        mark != "stall" || listed != "listed")
        return std::nullopt;
    return Listing{static_cast<double>(stall) / 1e6, static_cast<double>(round_trip) / 1e6};
}

std::vector<Listing> measure(const std::string& binary, std::vector<std::string> env,
                             bool on_window) {
    env.push_back("QUILLMARK_TEST_STALL_PROBE=" + std::to_string(kListingsPerRun));
    if (on_window) env.emplace_back("QUILLMARK_TEST_COMMANDS_ON_WINDOW=1");
    Process process({binary}, env, 2);
    if (!process.wait_line(has_mark("stall-done"), kRunTimeoutMs))
        throw std::runtime_error("the probe did not finish its listings");
    std::vector<Listing> listings;
    for (const auto& line : process.lines())
        if (const auto listing = listing_of(line)) listings.push_back(*listing);
    const auto tree = process_tree(process.pid());
    process.stop(std::vector<pid_t>(tree.begin() + 1, tree.end()));
    return listings;
}

struct Figures {
    std::vector<double> stalls, round_trips;
    void add(const std::vector<Listing>& listings) {
        for (const auto& l : listings) {
            stalls.push_back(l.stall_ms);
            round_trips.push_back(l.round_trip_ms);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: main_loop_bench <path of quillmark> [runs] [tasks]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int tasks = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10000;
    signal(SIGPIPE, SIG_IGN);
    // The web engine's helpers outlive their parent for a moment; they come back here to be reaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char pattern[] = "/tmp/quillmark-main-loop-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const fs::path root = pattern;
    int status = 0;
    try {
        const DisplayAndBus desktop;
        const std::vector<std::string> env =
            session_env(root / "app", desktop.display, desktop.bus_address);
        const fs::path data = root / "app" / "data" / "com.brindlex.quillmark";
        fs::create_directories(data);
        fill_open_tasks((data / "quillmark.sqlite").string(), root.string(), tasks);

        Figures worker, window;
        for (int i = 0; i < runs; ++i) {
            // Alternating which goes first spreads any drift of the machine over both.
            const bool worker_first = i % 2 == 0;
            if (worker_first) worker.add(measure(argv[1], env, false));
            window.add(measure(argv[1], env, true));
            if (!worker_first) worker.add(measure(argv[1], env, false));
        }
        std::printf("%d open tasks; %d runs of each path, alternating, %d listings per run\n",
                    tasks, runs, kListingsPerRun);
        std::printf(
            "longest event-loop stall per listing (median)  worker thread %8.1f ms   on the "
            "window's thread (before) %8.1f ms\n",
            median(worker.stalls), median(window.stalls));
        std::printf("  worker thread (ms): %s\n  window's thread (ms): %s\n",
                    series(worker.stalls).c_str(), series(window.stalls).c_str());
        std::printf(
            "listing asked to answer in the page (median)   worker thread %8.1f ms   on the "
            "window's thread (before) %8.1f ms\n",
            median(worker.round_trips), median(window.round_trips));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main-loop benchmark failed: %s\n", e.what());
        status = 2;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
