// The protocol server's peak resident memory (VmHWM) after one list_tasks of every open task, at
// several plan sizes, beside two floors measured in the same run: the same server after
// "initialize" only, and the sqlite3 command line writing the same rows with -json. Exits 1 when a
// target is missed.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/line_process.hpp"
#include "../common/plan_fill.hpp"

namespace {

using quillmark::bench::LineProcess;

constexpr int TARGET_TASKS = 10000;
constexpr double TARGET_PEAK_MIB = 25;
// The growth per listed task before list_tasks wrote its reply as it built it, measured with this
// benchmark from 1,000 to 100,000 tasks (9.8 MiB and 418.9 MiB); the target is a third of it.
constexpr double BEFORE_KIB_PER_TASK = 4.23;

constexpr const char* CLI_ROWS =
    "SELECT id, title, notes, status, priority, bucket, project, estimate_minutes, "
    "tracked_seconds, timer_started_at, due_at, completed_at, remind_at, routine_id FROM tasks "
    "WHERE status != 'done' ORDER BY sort_order, id";

struct Peaks {
    int tasks;
    double floor_mib;  // the server after "initialize"
    double list_mib;   // the server after list_tasks
    double cli_mib;    // sqlite3 -json writing the same rows
};

// Peak resident memory of one run of the command line, output discarded.
double cli_peak_mib(const std::string& db_path, const std::vector<std::string>& env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int rc = quillmark::bench::spawn_program(child, {"sqlite3", "-json", db_path, CLI_ROWS},
                                                   env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (rc != 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("sqlite3 failed");
    }
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

Peaks measure(const std::string& exe, int tasks) {
    std::string home = (std::filesystem::temp_directory_path() / "qlm-memory-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::string folder = home + "/data/com.brindlex.quillmark";
    std::filesystem::create_directories(folder);
    const std::string db_path = folder + "/quillmark.sqlite";
    quillmark::bench::fill_open_tasks(db_path, home, tasks);
    const std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                          "TZ=UTC", "PATH=/usr/bin:/bin"};
    Peaks peaks{tasks, 0, 0, 0};
    {
        LineProcess server({exe, "--mcp"}, env);
        server.request(
            R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
        peaks.floor_mib = server.peak_mib();
        const std::string answer = server.request(
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_tasks","arguments":{}}})");
        if (answer.find("\"count\":" + std::to_string(tasks) + ",") == std::string::npos) {
            throw std::runtime_error("list_tasks did not list every task");
        }
        peaks.list_mib = server.peak_mib();
    }
    peaks.cli_mib = cli_peak_mib(db_path, env);
    std::filesystem::remove_all(home);
    return peaks;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_list_memory <path of quillmark> <tasks> <tasks>...\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    std::vector<Peaks> rows;
    try {
        for (int arg = 2; arg < argc; ++arg) rows.push_back(measure(argv[1], std::atoi(argv[arg])));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "list memory benchmark failed: %s\n", e.what());
        return 2;
    }
    bool missed = false;
    std::printf("%8s %18s %20s %20s\n", "tasks", "list_tasks MiB", "after initialize MiB",
                "sqlite3 -json MiB");
    for (const Peaks& row : rows) {
        std::printf("%8d %18.1f %20.1f %20.1f", row.tasks, row.list_mib, row.floor_mib,
                    row.cli_mib);
        if (row.tasks == TARGET_TASKS) {
            const bool met = row.list_mib <= TARGET_PEAK_MIB;
            missed = missed || !met;
            std::printf("   target <= %.0f MiB: %s", TARGET_PEAK_MIB, met ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    const Peaks& first = rows.front();
    const Peaks& last = rows.back();
    const double kib_per_task =
        (last.list_mib - first.list_mib) * 1024 / static_cast<double>(last.tasks - first.tasks);
    const double cli_kib_per_task =
        (last.cli_mib - first.cli_mib) * 1024 / static_cast<double>(last.tasks - first.tasks);
    const bool met = kib_per_task <= BEFORE_KIB_PER_TASK / 3;
    missed = missed || !met;
    std::printf(
        "growth per task: %.3f KiB (sqlite3 -json %.3f KiB, before %.2f KiB)   target <= "
        "%.2f KiB: %s\n",
        kib_per_task, cli_kib_per_task, BEFORE_KIB_PER_TASK, BEFORE_KIB_PER_TASK / 3,
        met ? "met" : "MISSED");
    return missed ? 1 : 0;
}
