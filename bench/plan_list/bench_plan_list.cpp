// Times the "plan_list_tasks" body over a plan of open tasks, each with one file and one update,
// against the sqlite3 command line printing the same rows as JSON from the same file.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plan/commands.hpp"
#include "plan/database.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quillmark::plan::AppState;

// Every listed task with its files and updates, one JSON row per task with the task record's keys;
// the files and updates are grouped once per table and joined, the quickest form found for the
// command line.
constexpr const char* CLI_QUERY =
    "WITH f AS (SELECT task_id, json_group_array(json_object('id', id, 'path', path, 'name', name, "
    "'added_at', added_at)) AS files FROM (SELECT * FROM task_files ORDER BY task_id, added_at) "
    "GROUP BY task_id), "
    "c AS (SELECT task_id, json_group_array(json_object('id', id, 'body', body, 'created_at', "
    "created_at)) AS comments FROM (SELECT * FROM task_comments ORDER BY task_id, created_at) "
    "GROUP BY task_id) "
    "SELECT t.id, t.title, t.notes, t.status, t.priority, t.bucket, t.project, t.estimate_minutes, "
    "t.tracked_seconds, t.timer_started_at, t.due_at, t.sort_order, t.created_at, t.updated_at, "
    "t.completed_at, t.remind_at, t.routine_id, COALESCE(f.files, '[]') AS files, "
    "COALESCE(c.comments, '[]') AS comments "
    "FROM tasks t LEFT JOIN f ON f.task_id = t.id LEFT JOIN c ON c.task_id = t.id "
    "WHERE t.status != 'done' OR t.completed_at >= 0 ORDER BY t.sort_order, t.id";

void fill(const std::string& path, const std::string& folder, int tasks) {
    quillmark::plan::Connection db = quillmark::plan::open_database(path);
    quillmark::plan::ensure_schema(db);
    SQLite::Transaction transaction(db);
    SQLite::Statement task(
        db,
        "INSERT INTO tasks (title, notes, bucket, project, sort_order, "
        "created_at, updated_at, due_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)");
    SQLite::Statement file(db,
                           "INSERT INTO task_files (task_id, path, name, added_at) "
                           "VALUES (?1, ?2, ?3, ?4)");
    SQLite::Statement update(db,
                             "INSERT INTO task_comments (task_id, body, created_at) "
                             "VALUES (?1, ?2, ?3)");
    const char* buckets[] = {"today", "this_week", "next_week", "backlog"};
    for (int i = 1; i <= tasks; ++i) {
        task.bind(1, "Task number " + std::to_string(i));
        task.bind(2, "Some notes about task " + std::to_string(i));
        task.bind(3, buckets[i % 4]);
        task.bind(4, "Project " + std::to_string(i % 17));
        task.bind(5, static_cast<double>(i));
        task.bind(6, 1'700'000'000 + i);
        task.bind(7, 1'700'100'000 + i);
        task.exec();
        task.reset();
        file.bind(1, i);
        file.bind(2, folder + "/attachments/file-" + std::to_string(i) + ".pdf");
        file.bind(3, "file-" + std::to_string(i) + ".pdf");
        file.bind(4, 1'700'000'100 + i);
        file.exec();
        file.reset();
        update.bind(1, i);
        update.bind(2, "Progress on task " + std::to_string(i));
        update.bind(3, 1'700'000'200 + i);
        update.exec();
        update.reset();
    }
    transaction.commit();
}

// Runs the command line once with its output going to `out`.
void run_cli(const std::string& path, const char* out) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        execlp("sqlite3", "sqlite3", "-json", path.c_str(), CLI_QUERY, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        std::exit(1);
    }
}

template <class Work>
double median_ms(int repeats, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("%8s %14s %14s %8s\n", "tasks", "body ms", "sqlite3 ms", "ratio");
    for (int arg = 1; arg < argc; ++arg) {
        const int tasks = std::atoi(argv[arg]);
        std::string folder = (std::filesystem::temp_directory_path() / "qlm-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) return 1;
        const std::string path = folder + "/quillmark.sqlite";
        fill(path, folder, tasks);

        AppState state(quillmark::plan::open_database(path));
        const int repeats = tasks <= 1000 ? 21 : 7;
        size_t listed = 0;
        const double body = median_ms(repeats, [&] {
            const auto result = quillmark::plan::plan_list_tasks(state);
            listed = result.ok() ? result.value.size() : 0;
        });

        const std::string out = folder + "/cli.json";
        const double cli = median_ms(repeats, [&] { run_cli(path, out.c_str()); });
        std::ifstream cli_out(out);
        const size_t cli_rows = nlohmann::json::parse(cli_out).size();
        if (listed != static_cast<size_t>(tasks) || cli_rows != listed) {
            std::fprintf(stderr, "row counts differ: body %zu, sqlite3 %zu, expected %d\n", listed,
                         cli_rows, tasks);
            return 1;
        }
        std::printf("%8d %14.1f %14.1f %7.2fx\n", tasks, body, cli, body / cli);
        std::filesystem::remove_all(folder);
    }
    return 0;
}
