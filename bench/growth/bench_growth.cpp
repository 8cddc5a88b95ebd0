// How the store's costs grow with the plan. For each plan size it builds a plan whose tasks carry
// files, updates, tracked time and activity, spread over two years of history (a tenth still
// open), and times the operations the user and the watcher run. Loading, creating, a protocol
// get_task, running 100 due routines and the reminder check concern a fixed number of items and
// must stay flat (at most 2x from the smallest size to the largest); the listing and a month's
// report cover a share of the plan and may grow at most as fast as the plan. Beside them, in the
// same run, the floors of this machine: one row read by id, and every task row read, through the
// C API on the same file. Exits 1 when a growth target is missed.
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/calendar.hpp"
#include "mcp/jsonrpc.hpp"
#include "plan/commands.hpp"
#include "plan/database.hpp"
#include "plan/reminders.hpp"
#include "plan/tasks.hpp"
#include "reports/report.hpp"
#include "routines/materialise.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quillmark::plan::Connection;

constexpr int64_t DAY = 86400;
constexpr int64_t HISTORY = 730 * DAY;
constexpr int ROUTINES = 100;
constexpr int ACTIVITY = 2000;

double median_ms(int repeats, const std::function<void()>& before,
                 const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        before();
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double median_ms(int repeats, const std::function<void()>& work) {
    return median_ms(
        repeats, [] {}, work);
}

void fill(Connection& db, const std::string& folder, int tasks, int64_t now) {
    SQLite::Transaction transaction(db);
    SQLite::Statement task(
        db,
        "INSERT INTO tasks (id, title, notes, status, bucket, project, sort_order, created_at, "
        "updated_at, completed_at, due_at, remind_at, reminded_at, routine_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?1, ?7, ?7, ?8, ?9, ?10, ?11, ?12)");
    SQLite::Statement file(
        db, "INSERT INTO task_files (task_id, path, name, added_at) VALUES (?1, ?2, ?3, ?4)");
    SQLite::Statement update(
        db, "INSERT INTO task_comments (task_id, body, created_at) VALUES (?1, ?2, ?3)");
    SQLite::Statement entry(
        db, "INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (?1, ?2, ?3)");
    const char* open_statuses[] = {"todo", "in_progress", "waiting"};
    const char* buckets[] = {"today", "this_week", "next_week", "backlog"};
    int routine_tasks = 0;
    for (int i = 1; i <= tasks; ++i) {
        const int64_t created = now - HISTORY + HISTORY * i / (tasks + 1);
        const bool open = i % 10 == 0;
        task.bind(1, i);
        task.bind(2, "Task number " + std::to_string(i));
        task.bind(3, "Notes of task " + std::to_string(i));
        task.bind(4, open ? open_statuses[(i / 10) % 3] : "done");
        task.bind(5, buckets[i % 4]);
        task.bind(6, "Project " + std::to_string(i % 17));
        task.bind(7, created);
        if (open) {
            task.bind(8);
        } else {
            task.bind(8, std::min(created + 3 * DAY, now - 1));
        }
        if (i % 3 == 0) {
            task.bind(9, created + 5 * DAY);
        } else {
            task.bind(9);
        }
        if (i % 5 == 0) {
            task.bind(10, created + DAY);  // raised long ago
            task.bind(11, created + DAY);
        } else {
            task.bind(10);
            task.bind(11);
        }
        // Half of the routines already have an open task on the plan.
        if (open && routine_tasks < ROUTINES / 2) {
            task.bind(12, ++routine_tasks);
        } else {
            task.bind(12);
        }
        task.exec();
        task.reset();
        file.bind(1, i);
        file.bind(2, folder + "/attachments/file-" + std::to_string(i) + ".pdf");
        file.bind(3, "file-" + std::to_string(i) + ".pdf");
        file.bind(4, created + 60);
        file.exec();
        file.reset();
        for (int n = 1; n <= 2; ++n) {
            update.bind(1, i);
            update.bind(2, "Progress " + std::to_string(n) + " on task " + std::to_string(i));
            update.bind(3, created + n * 3600);
            update.exec();
            update.reset();
        }
        entry.bind(1, i);
        entry.bind(2, created + 3600);
        entry.bind(3, created + 5400);
        entry.exec();
        entry.reset();
    }
    SQLite::Statement activity(
        db, "INSERT INTO plan_activity (at, task_id, summary) VALUES (?1, ?2, ?3)");
    for (int i = 0; i < ACTIVITY; ++i) {
        activity.bind(1, now - ACTIVITY + i);
        activity.bind(2, tasks - i % tasks);
        activity.bind(3, "Added \u201cTask\u201d");
        activity.exec();
        activity.reset();
    }
    SQLite::Statement routine(db,
                              "INSERT INTO routines (title, days, remind_minute, created_at) "
                              "VALUES (?1, '0,1,2,3,4,5,6', ?2, ?3)");
    for (int i = 1; i <= ROUTINES; ++i) {
        routine.bind(1, "Routine " + std::to_string(1000 + i));
        routine.bind(2, 23 * 60 + 59);
        routine.bind(3, now - HISTORY);
        routine.exec();
        routine.reset();
    }
    transaction.commit();
}

struct Figures {
    int tasks = 0;
    double list = 0, load = 0, create = 0, get_task = 0, routines = 0, report = 0, reminders = 0;
    double point_read = 0, full_read = 0;
};

Figures measure(int tasks) {
    std::string folder = (std::filesystem::temp_directory_path() / "qlm-growth-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::string path = folder + "/quillmark.sqlite";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    Connection db = quillmark::plan::open_database(path);
    quillmark::plan::ensure_schema(db);
    fill(db, folder, tasks, now);

    Figures f;
    f.tasks = tasks;
    {
        quillmark::plan::AppState state(quillmark::plan::open_database(path));
        f.list = median_ms(tasks >= 100000 ? 5 : 11, [&] {
            if (!quillmark::plan::plan_list_tasks(state).ok()) throw std::runtime_error("list");
        });
    }
    int next = 0;
    const auto some_task = [&] { return 1 + (next++ * 7919) % tasks; };
    f.load = median_ms(401, [&] { quillmark::plan::load_task(db, some_task()); });
    f.create = median_ms(101, [&] {
        quillmark::plan::insert_task(db, "Bench task", std::string("backlog"), std::string("B"));
    });
    std::string line;
    f.get_task = median_ms(
        401,
        [&] {
            line = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_task",)"
                   R"("arguments":{"id":)" +
                   std::to_string(some_task()) + "}}}";
        },
        [&] { quillmark::mcp::write_json(*quillmark::mcp::handle_mcp_request(db, line)); });

    const quillmark::LocalDate today = quillmark::local_date_of(now);
    SQLite::Statement newest(db, "SELECT MAX(id) FROM tasks");
    newest.executeStep();
    const int64_t before_routines = newest.getColumn(0).getInt64();
    newest.reset();
    int64_t made = 0;
    f.routines = median_ms(
        7,
        [&] {
            // Every round finds half the routines with an open task and makes the other half's.
            db.exec("UPDATE routines SET last_run_on = NULL");
            SQLite::Statement drop(db,
                                   "DELETE FROM tasks WHERE id > ?1 AND routine_id IS NOT NULL");
            drop.bind(1, before_routines);
            drop.exec();
        },
        [&] { made = quillmark::plan::run_due_routines(db, today, now); });
    if (made != ROUTINES) throw std::runtime_error("routines run: " + std::to_string(made));

    f.report = median_ms(tasks >= 100000 ? 5 : 11,
                         [&] { quillmark::plan::build_report(db, now - 30 * DAY, now, now); });

    size_t raised = 0;
    f.reminders = median_ms(
        21,
        [&] {
            // Five open tasks whose reminders have come due again.
            db.exec(
                "UPDATE tasks SET reminded_at = NULL WHERE id IN (SELECT id FROM tasks WHERE "
                "status != 'done' AND routine_id IS NULL AND remind_at IS NOT NULL ORDER BY id "
                "LIMIT 5)");
        },
        [&] { raised = quillmark::plan::due_reminders(db, now).size(); });
    if (raised != 5) throw std::runtime_error("reminders raised: " + std::to_string(raised));

    SQLite::Statement point(db, "SELECT * FROM tasks WHERE id = ?1");
    f.point_read = median_ms(401, [&] {
        point.reset();
        point.bind(1, static_cast<int64_t>(some_task()));
        point.executeStep();
    });
    SQLite::Statement all(db, "SELECT * FROM tasks");
    f.full_read = median_ms(tasks >= 100000 ? 5 : 11, [&] {
        all.reset();
        while (all.executeStep()) {
        }
    });
    std::filesystem::remove_all(folder);
    return f;
}

bool missed = false;

// A limit of 0 prints the growth without a target (the baselines).
void growth(const char* what, double first, double last, double limit = 0) {
    const double ratio = last / first;
    std::printf("%-26s %8.2fx", what, ratio);
    if (limit > 0) {
        const bool met = ratio <= limit;
        missed = missed || !met;
        std::printf("   target <= %gx: %s", limit, met ? "met" : "MISSED");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_growth <tasks> <tasks>...\n");
        return 2;
    }
    setenv("TZ", "UTC", 1);
    std::vector<Figures> all;
    try {
        std::printf("%8s %9s %9s %9s %9s %9s %9s %9s | %9s %9s\n", "tasks", "list", "load",
                    "create", "get_task", "routines", "report", "remind", "row by id", "all rows");
        std::printf("%8s %9s %9s %9s %9s %9s %9s %9s | %9s %9s\n", "", "ms", "ms", "ms", "ms",
                    "x100 ms", "ms", "ms", "ms", "ms");
        for (int arg = 1; arg < argc; ++arg) {
            const Figures f = measure(std::atoi(argv[arg]));
            std::printf("%8d %9.3f %9.4f %9.4f %9.4f %9.3f %9.3f %9.4f | %9.4f %9.3f\n", f.tasks,
                        f.list, f.load, f.create, f.get_task, f.routines, f.report, f.reminders,
                        f.point_read, f.full_read);
            std::fflush(stdout);
            all.push_back(f);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "growth benchmark failed: %s\n", e.what());
        return 2;
    }
    const Figures& first = all.front();
    const Figures& last = all.back();
    const double size_ratio = static_cast<double>(last.tasks) / first.tasks;
    std::printf("growth from %d to %d tasks:\n", first.tasks, last.tasks);
    growth("loading one task", first.load, last.load, 2);
    growth("creating one task", first.create, last.create, 2);
    growth("protocol get_task", first.get_task, last.get_task, 2);
    growth("running 100 due routines", first.routines, last.routines, 2);
    growth("reminder check", first.reminders, last.reminders, 2);
    growth("listing", first.list, last.list, size_ratio);
    growth("month's report", first.report, last.report, size_ratio);
    growth("baseline: row by id", first.point_read, last.point_read);
    growth("baseline: all rows", first.full_read, last.full_read);
    return missed ? 1 : 0;
}
