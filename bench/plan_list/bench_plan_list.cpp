// Times "plan_list_tasks" as a whole process (plan_list_process: start, open the plan, list every
// task with its files and updates, write the JSON) against the sqlite3 command line writing the
// same rows with -json from the same file, in pairs taken one right after the other so that both
// see the same moment of the machine. Exits 1 when the median ratio at 10,000 tasks is above 1.0.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../common/plan_fill.hpp"
#include "../common/spawn.hpp"
#include "desktop/commands.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TARGET_TASKS = 10000;
constexpr double TARGET_RATIO = 1.0;

// Every listed task with its files and updates, one JSON row per task with the task record's keys;
// the files and updates are grouped once per table and joined, the quickest form found for the
// command line.
std::string cli_query(int64_t cutoff) {
    return "WITH f AS (SELECT task_id, json_group_array(json_object('id', id, 'path', path, "
           "'name', name, 'added_at', added_at)) AS files FROM (SELECT * FROM task_files ORDER BY "
           "task_id, added_at) GROUP BY task_id), "
           "c AS (SELECT task_id, json_group_array(json_object('id', id, 'body', body, "
           "'created_at', created_at)) AS comments FROM (SELECT * FROM task_comments ORDER BY "
           "task_id, created_at) GROUP BY task_id) "
           "SELECT t.id, t.title, t.notes, t.status, t.priority, t.bucket, t.project, "
           "t.estimate_minutes, t.tracked_seconds, t.timer_started_at, t.due_at, t.sort_order, "
           "t.created_at, t.updated_at, t.completed_at, t.remind_at, t.routine_id, "
           "COALESCE(f.files, '[]') AS files, COALESCE(c.comments, '[]') AS comments "
           "FROM tasks t LEFT JOIN f ON f.task_id = t.id LEFT JOIN c ON c.task_id = t.id "
           "WHERE t.status != 'done' OR t.completed_at >= " +
           std::to_string(cutoff) + " ORDER BY t.sort_order, t.id";
}

// Runs the program with its standard output going to `out`; gives the wall time in ms.
double run_to_file(const std::vector<std::string>& argv, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    const auto start = Clock::now();
    pid_t child = 0;
    const int rc = quillmark::bench::spawn_program(child, argv, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(2);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::size_t rows_in(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in).size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_plan_list <plan_list_process> <tasks>...\n");
        return 2;
    }
    const std::string process = argv[1];
    bool missed = false;
    std::printf("%8s %6s %14s %14s %14s\n", "tasks", "pairs", "process ms", "sqlite3 ms",
                "median ratio");
    for (int arg = 2; arg < argc; ++arg) {
        const int tasks = std::atoi(argv[arg]);
        std::string folder = (std::filesystem::temp_directory_path() / "qlm-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) return 2;
        const std::string path = folder + "/quillmark.sqlite";
        quillmark::bench::fill_open_tasks(path, folder, tasks);

        const int64_t cutoff =
            static_cast<int64_t>(std::time(nullptr)) - quillmark::app::RECENT_DONE_SECONDS;
        const std::vector<std::string> ours = {process, path};
        const std::vector<std::string> cli = {"sqlite3", "-json", path, cli_query(cutoff)};
        const std::string ours_out = folder + "/process.json";
        const std::string cli_out = folder + "/cli.json";
        const int pairs = tasks <= 1000 ? 21 : 11;
        std::vector<double> ours_ms, cli_ms, ratios;
        for (int pair = 0; pair < pairs; ++pair) {
            // Which one goes first alternates, so neither always finds the caches warmer.
            double a = 0, b = 0;
            if (pair % 2 == 0) {
                a = run_to_file(ours, ours_out);
                b = run_to_file(cli, cli_out);
            } else {
                b = run_to_file(cli, cli_out);
                a = run_to_file(ours, ours_out);
            }
            ours_ms.push_back(a);
            cli_ms.push_back(b);
            ratios.push_back(a / b);
        }
        const std::size_t listed = rows_in(ours_out);
        const std::size_t cli_rows = rows_in(cli_out);
        if (listed != static_cast<std::size_t>(tasks) || cli_rows != listed) {
            std::fprintf(stderr, "row counts differ: process %zu, sqlite3 %zu, expected %d\n",
                         listed, cli_rows, tasks);
            return 2;
        }
        const double ratio = median(ratios);
        std::printf("%8d %6d %14.1f %14.1f %13.2fx", tasks, pairs, median(ours_ms), median(cli_ms),
                    ratio);
        if (tasks == TARGET_TASKS) {
            const bool met = ratio <= TARGET_RATIO;
            missed = missed || !met;
            std::printf("   target <= %.1fx: %s", TARGET_RATIO, met ? "met" : "MISSED");
        }
        std::printf("\n");
        std::filesystem::remove_all(folder);
    }
    return missed ? 1 : 0;
}
