// Drives `quillmark --mcp` over pipes and prints each figure beside a baseline taken in the same
// run: `cat` echoing the same lines (the cost of starting a process and of the pipe) and the
// sqlite3 shell (starting, and reading the same rows). Exits 1 when a target is missed.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/line_process.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using quillmark::bench::LineProcess;

constexpr double TARGET_START_MS = 20;
constexpr double TARGET_SMALL_P99_MS = 1;
constexpr double TARGET_PEAK_MIB = 15;
constexpr double TARGET_GET_TASK_10K_P50_MS = 0.03;

// Grows the plan from 1,000 to 10,000 tasks, each with two updates and a file, in the sqlite3
// shell; answers the number of tasks.
constexpr const char* GROW_TO_10K =
    "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "INSERT INTO tasks (title, notes, project, sort_order, created_at, updated_at) "
    "SELECT 'Task ' || i, 'Notes of task ' || i, 'P' || (i % 7), i, 1700000000 + i, "
    "1700000000 + i FROM n; "
    "INSERT INTO task_comments (task_id, body, created_at) "
    "SELECT id, 'Progress on task ' || id, created_at + n FROM tasks, (SELECT 60 AS n UNION "
    "SELECT 120); "
    "INSERT INTO task_files (task_id, path, name, added_at) "
    "SELECT id, '/nowhere/file-' || id || '.pdf', 'file-' || id || '.pdf', created_at FROM tasks; "
    "SELECT COUNT(*) FROM tasks;";

// Runs `work` with this process, and every process it starts meanwhile, on the core it runs on.
void on_one_core(const std::function<void()>& work) {
    cpu_set_t before;
    CPU_ZERO(&before);
    sched_getaffinity(0, sizeof before, &before);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    work();
    sched_setaffinity(0, sizeof before, &before);
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(p / 100 * static_cast<double>(samples.size()));
    return samples[std::min(index, samples.size() - 1)];
}

struct Spread {
    double p50, p99;
};

Spread time_requests(LineProcess& process, const std::string& line, int count,
                     const std::function<void(const std::string&)>& check = {}) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const std::string answer = process.request(line);
        samples.push_back(ms_since(start));
        if (check && i == 0) check(answer);
    }
    return {percentile(samples, 50), percentile(samples, 99)};
}

struct StartFigures {
    double wall_ms;  // median time from starting the process to its answer to one line
    double cpu_ms;   // median CPU time of the whole short run; far less sensitive to machine load
};

StartFigures median_start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& line, int runs) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        LineProcess process(argv, env);
        process.request(line);
        wall.push_back(ms_since(start));
        cpu.push_back(process.finish());
    }
    return {percentile(wall, 50), percentile(cpu, 50)};
}

void expect(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

std::string tool_call(int id, const std::string& name, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"method":"tools/call","params":{"name":")" + name + R"(","arguments":)" + arguments +
           "}}";
}

bool missed = false;

void row(const char* what, double value, const char* unit, const std::string& baseline,
         double target = 0) {
    std::printf("%-40s %9.3f %-3s  baseline %s", what, value, unit, baseline.c_str());
    if (target > 0) {
        const bool met = value < target;
        missed = missed || !met;
        std::printf("   target < %g %s: %s", target, unit, met ? "met" : "MISSED");
    }
    std::printf("\n");
}

std::string fixed(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %s", value, unit);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mcp_bench <path of quillmark>\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string exe = argv[1];
    char pattern[] = "/tmp/quillmark-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const std::string home = pattern;
    const std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                          "TZ=UTC", "PATH=/usr/bin:/bin"};
    const std::string db_path = home + "/data/com.brindlex.quillmark/quillmark.sqlite";
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";
    int status = 0;
    try {
        {
            // The first start creates the plan; the figures are of starts on an existing plan.
            LineProcess first({exe, "--mcp"}, env);
            expect(first.request(initialize).find("\"protocolVersion\"") != std::string::npos,
                   "bad initialize answer");
        }
        const int runs = 41;
        const StartFigures server_start = median_start({exe, "--mcp"}, env, initialize, runs);
        const StartFigures cat_start = median_start({"cat"}, env, initialize, runs);
        const StartFigures sqlite_start =
            median_start({"sqlite3", db_path}, env, "SELECT 1;", runs);
        row("start to initialize reply (median)", server_start.wall_ms, "ms",
            "cat echo " + fixed(cat_start.wall_ms, "ms") + ", sqlite3 start " +
                fixed(sqlite_start.wall_ms, "ms"),
            TARGET_START_MS);
        row("start CPU time, whole run (median)", server_start.cpu_ms, "ms",
            "cat " + fixed(cat_start.cpu_ms, "ms") + ", sqlite3 " +
                fixed(sqlite_start.cpu_ms, "ms"));

        LineProcess server({exe, "--mcp"}, env);
        server.request(initialize);
        server.request(
            tool_call(1, "create_task", R"({"title":"Benchmark task","notes":"small"})"));
        const std::string small = tool_call(2, "get_task", R"({"id":1})");
        const Spread server_small = time_requests(server, small, 5000, [](const std::string& a) {
            expect(a.find("\"Benchmark task\"") != std::string::npos, "bad get_task answer");
        });
        LineProcess cat({"cat"}, env);
        const Spread cat_small = time_requests(cat, small, 5000);
        row("small tool call p50 (get_task x5000)", server_small.p50, "ms",
            "cat echo p50 " + fixed(cat_small.p50, "ms"));
        row("small tool call p99 (get_task x5000)", server_small.p99, "ms",
            "cat echo p99 " + fixed(cat_small.p99, "ms"), TARGET_SMALL_P99_MS);

        for (int i = 2; i <= 1000; ++i) {
            server.request(tool_call(10 + i, "create_task",
                                     R"({"title":"Task )" + std::to_string(i) +
                                         R"(","project":"P)" + std::to_string(i % 7) + R"("})"));
        }
        const Spread server_list =
            time_requests(server, tool_call(3, "list_tasks", "{}"), 200, [](const std::string& a) {
                expect(a.find("\"count\":1000") != std::string::npos, "list_tasks missed tasks");
            });
        // The same rows, as JSON, from one sqlite3 shell process.
        LineProcess sqlite({"sqlite3", db_path}, env);
        const Spread sqlite_list = time_requests(
            sqlite,
            "SELECT json_group_array(json_object('id', id, 'title', title, 'status', status, "
            "'bucket', bucket, 'project', project, 'notes', notes)) FROM (SELECT * FROM tasks "
            "ORDER BY sort_order, id);",
            200);
        row("list_tasks p50 (1000 tasks x200)", server_list.p50, "ms",
            "sqlite3 shell p50 " + fixed(sqlite_list.p50, "ms"));
        row("list_tasks p99 (1000 tasks x200)", server_list.p99, "ms",
            "sqlite3 shell p99 " + fixed(sqlite_list.p99, "ms"));

        // get_task in a plan of 10,000 tasks. Waking a process on another core costs this kind of
        // machine tens of microseconds, which cat escapes (its short runs keep it beside its
        // waker); so the figure with the target is taken with the bench, a fresh server and cat all
        // on one core, and the same calls across cores are printed beside it.
        expect(sqlite.request(GROW_TO_10K) == "10000", "could not grow the plan");
        const std::string middle = tool_call(4, "get_task", R"({"id":5000})");
        const auto check_middle = [](const std::string& a) {
            expect(a.find("Progress on task 5000") != std::string::npos, "bad get_task answer");
        };
        Spread one_core{}, one_core_cat{};
        on_one_core([&] {
            LineProcess pinned({exe, "--mcp"}, env);
            LineProcess pinned_cat({"cat"}, env);
            one_core = time_requests(pinned, middle, 5000, check_middle);
            one_core_cat = time_requests(pinned_cat, middle, 5000);
        });
        const Spread any_core = time_requests(server, middle, 5000, check_middle);
        const Spread any_core_cat = time_requests(cat, middle, 5000);
        row("get_task p50, 10000 tasks, one core", one_core.p50, "ms",
            "cat echo p50 " + fixed(one_core_cat.p50, "ms"), TARGET_GET_TASK_10K_P50_MS);
        row("get_task p99, 10000 tasks, one core", one_core.p99, "ms",
            "cat echo p99 " + fixed(one_core_cat.p99, "ms"));
        row("get_task p50, 10000 tasks, any core", any_core.p50, "ms",
            "cat echo p50 " + fixed(any_core_cat.p50, "ms"));

        char baseline[96];
        std::snprintf(baseline, sizeof baseline, "cat %.1f MiB, sqlite3 shell %.1f MiB",
                      cat.peak_mib(), sqlite.peak_mib());
        row("server peak memory (VmHWM)", server.peak_mib(), "MiB", baseline, TARGET_PEAK_MIB);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mcp benchmark failed: %s\n", e.what());
        status = 2;
    }
    std::filesystem::remove_all(home);
    return status != 0 ? status : missed ? 1 : 0;
}
