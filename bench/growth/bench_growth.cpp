// How the store's costs grow with the plan. It builds plans of the sizes given, whose tasks carry
// files, updates, tracked time and activity spread over two years of history (a tenth still open),
// and times the operations the user and the watcher run on tasks from all over the plan, taking
// the plans in turn round after round so that they share the machine's busy and quiet moments
// alike. Loading, creating, a protocol get_task, running 100 due routines and the reminder check
// concern a fixed number of items and must stay flat: at most 2x from the smallest plan to the
// largest. The listing and a month's report cover a share of the plan and may grow at most
// linearly: as fast as the plan, with half again for this machine's spread between runs. Beside
// them, in the same run, this machine's floors: one task row read by id (which itself grows about
// 2x from 1,000 to 100,000 tasks here, as a large plan no longer fits the caches), and every task
// row read (between 65x and 155x here). Exits 1 when a growth target is missed.
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.hpp"
#include "desktop/commands.hpp"
#include "mcp/jsonrpc.hpp"
#include "plan/connection.hpp"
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

// A plan of one size on its own connections, in a folder removed at the end.
class Plan {
  public:
    explicit Plan(int tasks) : tasks_(tasks) {
        folder_ = (std::filesystem::temp_directory_path() / "qlm-growth-XXXXXX").string();
        if (mkdtemp(folder_.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        const std::string path = folder_ + "/quillmark.sqlite";
        db_.emplace(quillmark::plan::open_database(path));
        quillmark::plan::ensure_schema(*db_);
        fill(*db_, folder_, tasks, now);
        state_.emplace(quillmark::plan::open_database(path));
    }
    ~Plan() {
        state_.reset();
        db_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    int tasks() const { return tasks_; }
    Connection& db() { return *db_; }
    quillmark::app::AppState& state() { return *state_; }
    // Tasks from all over the plan, one after another.
    int64_t some_task() { return 1 + (next_++ * 7919) % tasks_; }

  private:
    int tasks_;
    std::string folder_;
    std::optional<Connection> db_;
    std::optional<quillmark::app::AppState> state_;
    int64_t next_ = 0;
};

using Plans = std::vector<std::unique_ptr<Plan>>;
using PlanWork = std::function<void(Plan&)>;

// Runs `work` on every plan in turn, round after round, each run after its own preparation. Gives
// each plan's median, in ms.
std::vector<double> alternate(Plans& plans, int rounds, const PlanWork& before,
                              const PlanWork& work) {
    std::vector<std::vector<double>> times(plans.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < plans.size(); ++i) {
            before(*plans[i]);
            const auto start = Clock::now();
            work(*plans[i]);
            times[i].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& samples : times) {
        std::sort(samples.begin(), samples.end());
        medians.push_back(samples[samples.size() / 2]);
    }
    return medians;
}

std::vector<double> alternate(Plans& plans, int rounds, const PlanWork& work) {
    return alternate(
        plans, rounds, [](Plan&) {}, work);
}

void expect(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

enum class Growth { Flat, Linear, Baseline };

struct Row {
    const char* name;
    Growth growth;
    std::vector<double> ms;
};

void prepare_routines(Plan& p) {
    // Each run finds the first half of the routines with an open task (made with the plan) and
    // makes the other half's.
    p.db().exec("UPDATE routines SET last_run_on = NULL");
    p.db().exec("DELETE FROM tasks WHERE routine_id > " + std::to_string(ROUTINES / 2));
}

void run_routines(Plan& p) {
    const int64_t made =
        quillmark::plan::run_due_routines(p.db(), quillmark::local_date_of(p.now), p.now);
    expect(made == ROUTINES, "routines run: " + std::to_string(made));
}

void prepare_reminders(Plan& p) {
    // Five open tasks whose reminders have come due again.
    p.db().exec(
        "UPDATE tasks SET reminded_at = NULL WHERE id IN (SELECT id FROM tasks WHERE status != "
        "'done' AND routine_id IS NULL AND remind_at IS NOT NULL ORDER BY id LIMIT 5)");
}

void check_reminders(Plan& p) {
    const std::size_t raised = quillmark::plan::due_reminders(p.db(), p.now).size();
    expect(raised == 5, "reminders raised: " + std::to_string(raised));
}

std::vector<Row> measure(Plans& plans) {
    using namespace quillmark::plan;
    std::string line;
    const auto get_task_line = [&](Plan& p) {
        line = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_task",)"
               R"("arguments":{"id":)" +
               std::to_string(p.some_task()) + "}}}";
    };
    const auto get_task = [&](Plan& p) { quillmark::mcp::handle_mcp_request(p.db(), line); };
    return {
        {"listing", Growth::Linear,
         alternate(plans, 7,
                   [](Plan& p) { expect(plan_list_tasks(p.state()).ok(), "listing failed"); })},
        {"loading one task", Growth::Flat,
         alternate(plans, 301, [](Plan& p) { load_task(p.db(), p.some_task()); })},
        {"creating one task", Growth::Flat,
         alternate(plans, 101,
                   [](Plan& p) {
                       insert_task(p.db(), "Bench task", std::string("backlog"), std::string("B"));
                   })},
        {"protocol get_task", Growth::Flat, alternate(plans, 301, get_task_line, get_task)},
        {"running 100 due routines", Growth::Flat,
         alternate(plans, 7, prepare_routines, run_routines)},
        {"a month's report", Growth::Linear,
         alternate(plans, 7,
                   [](Plan& p) { build_report(p.db(), p.now - 30 * DAY, p.now, p.now); })},
        {"reminder check", Growth::Flat, alternate(plans, 21, prepare_reminders, check_reminders)},
        {"baseline: task row by id", Growth::Baseline,
         alternate(plans, 301,
                   [](Plan& p) {
                       KeptStatement point(p.db(), "SELECT * FROM tasks WHERE id = ?1");
                       point->bind(1, p.some_task());
                       point->executeStep();
                   })},
        {"baseline: every task row", Growth::Baseline,
         alternate(plans, 7,
                   [](Plan& p) {
                       SQLite::Statement all(p.db(), "SELECT * FROM tasks");
                       while (all.executeStep()) {
                       }
                   })},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_growth <tasks> <tasks>...\n");
        return 2;
    }
    setenv("TZ", "UTC", 1);
    Plans plans;
    std::vector<Row> rows;
    try {
        for (int arg = 1; arg < argc; ++arg) {
            plans.push_back(std::make_unique<Plan>(std::atoi(argv[arg])));
        }
        rows = measure(plans);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "growth benchmark failed: %s\n", e.what());
        return 2;
    }
    std::printf("%-26s", "median ms, tasks:");
    for (const auto& plan : plans) std::printf(" %10d", plan->tasks());
    std::printf("   growth\n");
    const double size_ratio = static_cast<double>(plans.back()->tasks()) / plans.front()->tasks();
    const double linear_limit = 1.5 * size_ratio;
    bool missed = false;
    for (const Row& row : rows) {
        std::printf("%-26s", row.name);
        for (const double ms : row.ms) std::printf(" %10.4f", ms);
        const double growth = row.ms.back() / row.ms.front();
        std::printf(" %7.2fx", growth);
        if (row.growth != Growth::Baseline) {
            const double limit = row.growth == Growth::Flat ? 2.0 : linear_limit;
            const bool met = growth <= limit;
            missed = missed || !met;
            std::printf("   target <= %.0fx: %s", limit, met ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    return missed ? 1 : 0;
}
