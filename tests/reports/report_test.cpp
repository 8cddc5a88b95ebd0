// The period report and the report file save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "desktop/commands.hpp"
#include "reports/report.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

using nlohmann::ordered_json;
using testing::FixedClock;
using testing::PlanFile;

// Each report test puts tasks and time entries straight into a new plan file, builds the report
// for one fixed day and compares titles or spans as text, so the order of the rows is checked as
// well. The moment taken as now is passed to build_report, while the command's test fixes the
// clock instead. The save tests write into a temporary folder and then list it, which shows both
// the file's content and anything left beside it.
constexpr int64_t H = 3600;
constexpr int64_t FROM = 1797238800;  // a Monday 09:00 UTC
constexpr int64_t TO = FROM + 24 * H;

class ReportTest : public ::testing::Test {
  protected:
    // Declared before the connection, because members are built in this order and destroyed in
    // reverse: the connection opens from the file and closes before it goes.
    PlanFile file;
    Connection db = file.open();

    // The creation time also serves as the update time. Its default of 1 lies far before the
    // period, so a task counts as added only when a test gives it a later time. The answer is the
    // new row's id.
    int64_t task(const std::string& title, const std::string& status = "todo",
                 int64_t created_at = 1, std::optional<int64_t> completed_at = std::nullopt,
                 std::optional<int64_t> due_at = std::nullopt,
                 std::optional<int64_t> timer_started_at = std::nullopt) {
        SQLite::Statement insert(db,
                                 "INSERT INTO tasks (title, status, project, created_at, "
                                 "updated_at, completed_at, due_at, timer_started_at) "
                                 "VALUES (?1, ?2, 'Work', ?3, ?3, ?4, ?5, ?6)");
        insert.bind(1, title);
        insert.bind(2, status);
        insert.bind(3, created_at);
        const auto bind = [&insert](int index, std::optional<int64_t> value) {
            if (value) {
                insert.bind(index, *value);
            } else {
                insert.bind(index);
            }
        };
        bind(4, completed_at);
        bind(5, due_at);
        bind(6, timer_started_at);
        insert.exec();
        return db.getLastInsertRowid();
    }
    void entry(int64_t task_id, int64_t start, int64_t end) {
        SQLite::Statement insert(
            db, "INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (?1, ?2, ?3)");
        insert.bind(1, task_id);
        insert.bind(2, start);
        insert.bind(3, end);
        insert.exec();
    }
    static std::vector<std::string> titles(const std::vector<Task>& tasks) {
        std::vector<std::string> out;
        for (const Task& t : tasks) out.push_back(t.title);
        return out;
    }
    // Times are written as whole minutes from the start of the period, so 10:00 reads as 60. The
    // division drops seconds, and the tests therefore use spans of whole minutes.
    static std::string spans_text(const std::vector<TimeSpan>& spans) {
        std::ostringstream out;
        for (const TimeSpan& s : spans) {
            out << s.task_id << ' ' << s.title << " [" << s.project << "] " << (s.start - FROM) / 60
                << '-' << (s.end - FROM) / 60 << "; ";
        }
        return out.str();
    }
};

TEST_F(ReportTest, EmptyPeriodIsRefused) {
    for (const auto& [from, to] : {std::pair{FROM, FROM}, std::pair{TO, FROM}}) {
        try {
            build_report(db, from, to, TO);
            // Reached only when build_report did not throw.
            ADD_FAILURE() << "built";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "The report period is empty.");
        }
    }
}

TEST_F(ReportTest, DoneAndAddedCountTheHalfOpenPeriod) {
    task("Done at the start", "done", 1, FROM);
    task("Done at the end", "done", 1, TO);
    task("Done before", "done", 1, FROM - 1);
    task("Reopened but stamped", "todo", 1, FROM + 2 * H);  // counted by completed_at alone
    task("Done later", "done", 1, FROM + H);
    task("Created at the start", "todo", FROM);
    task("Created at the end", "todo", TO);
    task("Created inside", "todo", TO - 1);
    // Now lies after the period, so it is the period's own bounds that decide here.
    const Report report = build_report(db, FROM, TO, TO + H);
    // Sorted by completion time, not by insertion: the start, one hour later, two hours later.
    EXPECT_EQ(titles(report.done), (std::vector<std::string>{"Done at the start", "Done later",
                                                             "Reopened but stamped"}));
    // The two are the tasks created at FROM and at TO - 1. The one created at TO is outside, and
    // the five above keep the default of 1.
    EXPECT_EQ(report.added, 2);
}

TEST_F(ReportTest, SpansAreClippedToThePeriod) {
    const int64_t kept = task("Kept");
    const int64_t gone = task("Gone");
    entry(kept, FROM - H, FROM + H);          // 08:00-10:00 -> 09:00-10:00
    entry(kept, FROM - H, FROM);              // ends exactly at the start
    entry(kept, TO, TO + H);                  // starts exactly at the end
    entry(kept, TO - H, TO + H);              // clipped at the end
    entry(gone, FROM + 2 * H, FROM + 3 * H);  // its task was deleted
    // The entry outlives its task and is reported under a substitute title with no project.
    db.exec("DELETE FROM tasks WHERE id = " + std::to_string(gone));
    // This task must not get the deleted task's id again, or the orphaned entry would appear under
    // its title. Its timer began two hours before the period, so its span starts at minute 0.
    const int64_t running =
        task("Running", "in_progress", 1, std::nullopt, std::nullopt, FROM - 2 * H);
    // Started at 14:00: after "now" in the first report (clock set back), so no span there.
    task("Started at 14", "todo", 1, std::nullopt, std::nullopt, FROM + 5 * H);

    // Kept apart from the last span because, in the second report, the timer started at 14:00
    // falls between them: minute 300 comes after 120 and before 1380.
    const std::string expected_base = std::to_string(kept) + " Kept [Work] 0-60; " +
                                      std::to_string(gone) + " Deleted task [] 120-180; ";
    const std::string last = std::to_string(kept) + " Kept [Work] 1380-1440; ";
    // Now inside the period: the running timer counts up to now.
    EXPECT_EQ(spans_text(build_report(db, FROM, TO, FROM + 4 * H).spans),
              std::to_string(running) + " Running [Work] 0-240; " + expected_base + last);
    // Now after the period: it counts up to the period's end.
    EXPECT_EQ(spans_text(build_report(db, FROM, TO, TO + H).spans),
              std::to_string(running) + " Running [Work] 0-1440; " + expected_base +
                  std::to_string(running + 1) + " Started at 14 [Work] 300-1440; " + last);
    // Now before the period: no running timer counts.
    EXPECT_EQ(spans_text(build_report(db, FROM, TO, FROM - 1).spans), expected_base + last);
}

TEST_F(ReportTest, OverdueIsOpenAndDueBeforeTheEarlierOfEndAndNow) {
    task("Due long ago", "waiting", 1, std::nullopt, FROM - 100 * H);
    task("Due at the end", "todo", 1, std::nullopt, TO);
    task("Due just before the end", "todo", 1, std::nullopt, TO - 1);
    task("Done and due", "done", 1, TO - H, FROM);
    task("Due at noon", "in_progress", 1, std::nullopt, FROM + 3 * H);
    task("Not due", "todo");
    // Now is past the end, so the limit is TO: a task due at TO - 1 is overdue and one due at TO
    // is not. The done task stays out although its due time has passed.
    EXPECT_EQ(titles(build_report(db, FROM, TO, TO + H).overdue),
              (std::vector<std::string>{"Due long ago", "Due at noon", "Due just before the end"}));
    // Now is the earlier bound here, and the task due at exactly that moment is not overdue yet.
    EXPECT_EQ(titles(build_report(db, FROM, TO, FROM + 3 * H).overdue),
              (std::vector<std::string>{"Due long ago"}));
}

TEST_F(ReportTest, CommandAnswersTheReportAsJson) {
    // The command takes no argument for now, so the time has to come from the clock.
    FixedClock clock(FROM + H);
    AppState state{file.open()};
    const int64_t id = task("Write", "done", FROM, FROM + 60);
    entry(id, FROM, FROM + 60);
    const CommandResult result = plan_report(FROM, TO, state);
    ASSERT_TRUE(result.ok()) << *result.error;
    const std::string task_json =
        R"({"id":1,"title":"Write","notes":"","status":"done","priority":"normal",)"
        R"("bucket":"today","project":"Work","estimate_minutes":null,"tracked_seconds":0,)"
        R"("timer_started_at":null,"due_at":null,"sort_order":0.0,"created_at":1797238800,)"
        R"("updated_at":1797238800,"completed_at":1797238860,"remind_at":null,"routine_id":null,)"
        R"("files":[],"comments":[]})";
    // Comparing the dumped text also fixes the order of the keys and number forms such as 0.0.
    EXPECT_EQ(result.value.dump(),
              R"({"from":1797238800,"to":1797325200,"done":[)" + task_json +
                  R"(],"added":1,"spans":[{"task_id":1,"title":"Write","project":"Work",)"
                  R"("start":1797238800,"end":1797238860}],"overdue":[]})");
    // What build_report throws reaches the caller as the result's error text.
    EXPECT_EQ(plan_report(TO, FROM, state).error, "The report period is empty.");
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveTextFile, WritesOrReplacesTheWholeFile) {
    PlanFile place;
    const std::string path = place.folder() + "/Report 2026-12-14.md";
    ASSERT_TRUE(save_text_file(path, "# A long first version\n").ok());
    EXPECT_EQ(read_file(path), "# A long first version\n");
    // The second text is shorter, so an overwrite that did not cut the file would leave the end of
    // the first one.
    const CommandResult again = save_text_file(path, "# Short\n");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, nullptr);
    EXPECT_EQ(read_file(path), "# Short\n");
    EXPECT_EQ(folder_entries(place.folder()),
              (std::vector<std::string>{"Report 2026-12-14.md", "quillmark.sqlite"}));
}

TEST(SaveTextFile, FailuresAnswerTheSystemReason) {
    PlanFile place;
    EXPECT_EQ(save_text_file(place.folder() + "/missing/report.md", "x").error,
              "Couldn't save the file: No such file or directory");
    EXPECT_EQ(save_text_file(place.folder(), "x").error, "Couldn't save the file: Is a directory");
    // Neither failure leaves a new file behind; the plan file is the only entry.
    EXPECT_EQ(folder_entries(place.folder()), (std::vector<std::string>{"quillmark.sqlite"}));
}

// A save that fails half-way (here: the file size limit, as on a full disk) leaves the existing
// file whole.
TEST(SaveTextFile, FailedWriteKeepsTheExistingFile) {
    PlanFile place;
    const std::string path = place.folder() + "/report.md";
    const std::string original(4096, 'o');
    ASSERT_TRUE(save_text_file(path, original).ok());

    // The limit is set in a child because it would otherwise stay on the test process: without
    // privileges, a lowered hard limit cannot be raised again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal's default action ends the process. With it ignored, the write that crosses
        // the limit fails with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The new text has 8192 bytes against a limit of 1024, so it can never be written
        // completely.
        const CommandResult result = save_text_file(path, std::string(8192, 'n'));
        // A failed expectation in the child would not reach the parent, so the outcome travels as
        // the exit code. _exit skips the exit handlers and buffered output copied from the parent.
        _exit(result.error == "Couldn't save the file: File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(path), original);
    EXPECT_EQ(folder_entries(place.folder()),
              (std::vector<std::string>{"quillmark.sqlite", "report.md"}));
}

}  // namespace
}  // namespace quillmark::plan
