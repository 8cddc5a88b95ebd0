// The listings' replies, byte for byte, on a plan of a few hundred varied tasks: the page's task
// list and report, and the protocol server's list_tasks, time_report and get_task reply lines as
// they leave the process. The expected bytes in listing_replies.golden were written by the code
// before the listings were written as they are built; set QUILLMARK_WRITE_GOLDEN=1 to write them
// anew, only for a deliberate change of the replies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/commands.hpp"
#include "mcp/server.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan::testing {
namespace {

using namespace quillmark::app;

// A generator with a fixed seed fills a plan file, which is then opened again through separate
// connections: one inside AppState for the page's commands, one for the server, which reads its
// requests from a file and writes its replies to another. The answers are joined into one text,
// the folder's path in it is replaced by a mark, and the result is compared line by line with the
// stored text. Clock and time zone are fixed first, because the rows lie around NOW. A second test
// spoils the middle one of three rows and checks what each side answers.
constexpr int64_t NOW = 1741348800;  // 2025-03-07 12:00:00 UTC, Friday
constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;
constexpr int TASKS = 300;

// Stands for the temporary folder in the expected bytes.
constexpr const char* FOLDER_MARK = "{folder}";

// A small generator, so the plan is the same on every run.
class Numbers {
  public:
    // The state wraps modulo 2^32, which unsigned arithmetic defines, so the sequence is the same
    // on every platform. The low eight bits are shifted out because in a generator of this kind
    // they repeat after short cycles. The answer lies between 0 and below - 1, so below must not
    // be 0.
    uint32_t next(uint32_t below) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % below;
    }

  private:
    uint32_t state_ = 20250307;
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The remainder keeps the index in range, so callers can draw from 0 to 99 whatever the array's
// length: 95 on the eight paths gives 95 % 8 = 7, the last one. The answer refers into the array
// and is valid only as long as the array is.
template <class T, std::size_t N>
const T& pick(const T (&values)[N], uint32_t n) {
    return values[n % N];
}

// A bind with the index alone writes NULL. Both branches have to bind, because a reused statement
// keeps its earlier values after reset.
void bind_optional(SQLite::Statement& statement, int index, std::optional<int64_t> value) {
    if (value) {
        statement.bind(index, static_cast<int64_t>(*value));
    } else {
        statement.bind(index);
    }
}

// Tasks with every status, bucket and priority (and values outside them), texts in many scripts
// with quotes, escapes and control characters, notes below, at and above the row's cut, nulls in
// every optional column, running and future timers, reminders, instants with no calendar date,
// and files that exist, are folders or no longer exist.
void fill_varied_plan(Connection& db, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "files");
    for (const char* name : {"report.pdf", "Résumé 2025.pdf", "q\"uote.txt"}) {
        std::ofstream(folder / "files" / name) << "x";
    }
    const std::string base = folder.string();
    // The first three paths are the files written above and the fourth is their folder; the others
    // are only named in rows and never created here.
    const std::string paths[] = {
        base + "/files/report.pdf",  base + "/files/Résumé 2025.pdf",
        base + "/files/q\"uote.txt", base + "/files",
        base + "/gone/old.pdf",      base + "/files/missing 📄.txt",
        "relative/never-there.txt",  "",
    };
    // The NUL is appended as a character, because a literal handed to the string constructor would
    // end at it.
    const std::string titles[] = {
        "Call the bank",
        "Écrire à Zoë",
        "会議の準備",
        "Plan the 🚀 launch",
        "Quote \"this\" and back\\slash",
        "Tab\tand\nnewline",
        std::string("Bell \x07, DEL \x7f, NUL ") + '\0' + " end",
        "  padded  ",
        "עברית מימין לשמאל",
        "e\u0301 combining",
        "Long " + repeated("title ", 20),
    };
    // Characters and bytes differ on purpose in the long notes: 75 times four characters is 300
    // characters but 600 bytes, so a cut counted in bytes would give another text.
    const std::string notes[] = {
        "",
        "Short note",
        repeated("ñ😀ab", 75),      // 300 characters, cut to 280 in rows
        repeated("x", 279) + "é",  // exactly 280 characters
        "   ",
        "Line one\nLine two\r\n\"quoted\" \\ slash",
        std::string("control \x01\x1f"),
    };
    // A value listed twice is drawn about twice as often: "done" has two of the six places, which
    // 33 of the 100 possible draws reach.
    const char* statuses[] = {"todo", "in_progress", "waiting", "done", "done", "someday"};
    const char* priorities[] = {"low", "normal", "high", "urgent", "normal", "URGENT"};
    const char* buckets[] = {"today", "this_week", "next_week", "backlog", "today", "later"};
    // The same names differ in case or by a trailing space. The requests filter by "home", "Café"
    // and "CAFÉ", so the expected bytes also hold which of these spellings match.
    const char* projects[] = {"",     "Home", "HOME", "home ",
                              "Café", "CAFÉ", "café", "Work/Q3 \"big\""};
    const std::optional<int64_t> estimates[] = {std::nullopt, 0, 25, -5, 600, std::nullopt};
    const int64_t tracked[] = {0, 59, 119, 120, 3599, 3 * DAY};
    // These are doubles whose decimal text easily changes with the way it is written: 0.1 + 0.2 is
    // 0.30000000000000004, and 1e21 or 1e-7 can be printed with or without an exponent.
    const double orders[] = {1, 2.5, -1, 0.1 + 0.2, 1e21, 1e-7, 3, 1000000, 0};
    // Two entries lie one second apart around 14 days before NOW, the span that one of the
    // requests asks for. The empty one gives a done task without a completion time.
    const std::optional<int64_t> completions[] = {NOW - HOUR,     NOW - 13 * DAY,
                                                  NOW - 14 * DAY, NOW - 14 * DAY - 1,
                                                  NOW - 40 * DAY, std::nullopt};
    const std::string bodies[] = {"Started", "Half done — waiting on Zoë", "完了しました",
                                  "Quote \" backslash \\ tab\t", "🎉"};

    // Every random value below comes from this one sequence, so adding, removing or moving a draw
    // changes the rows that follow and with them the expected bytes.
    Numbers n;
    SQLite::Transaction transaction(db);
    SQLite::Statement task(
        db,
        "INSERT INTO tasks (id, title, notes, status, priority, bucket, project, estimate_minutes, "
        "tracked_seconds, timer_started_at, due_at, sort_order, created_at, updated_at, "
        "completed_at, external_id, remind_at, reminded_at, routine_id) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)");
    SQLite::Statement file(
        db, "INSERT INTO task_files (task_id, path, name, added_at) VALUES (?1, ?2, ?3, ?4)");
    SQLite::Statement comment(
        db, "INSERT INTO task_comments (task_id, body, created_at) VALUES (?1, ?2, ?3)");
    SQLite::Statement entry(
        db, "INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (?1, ?2, ?3)");
    for (int i = 1; i <= TASKS; ++i) {
        // Tasks are created seven hours apart and end at NOW: task 300 is created at NOW itself,
        // task 1 is created 299 * 7 = 2093 hours earlier, about 87 days.
        const int64_t created = NOW - (TASKS - i) * 7 * HOUR;
        // Kept in a variable because the completion time further down depends on it.
        const std::string status = pick(statuses, n.next(100));
        task.bind(1, i);
        task.bind(2, pick(titles, n.next(100)) + " #" + std::to_string(i));
        task.bind(3, pick(notes, n.next(100)));
        task.bind(4, status);
        task.bind(5, pick(priorities, n.next(100)));
        task.bind(6, pick(buckets, n.next(100)));
        task.bind(7, pick(projects, n.next(100)));
        bind_optional(task, 8, pick(estimates, n.next(100)));
        task.bind(9, pick(tracked, n.next(100)));
        // Running timers: most started in the past, some in the future.
        bind_optional(task, 10,
                      i % 13 == 0   ? std::optional<int64_t>(NOW - 90 - i)
                      : i % 29 == 0 ? std::optional<int64_t>(NOW + 100)
                                    : std::nullopt);
        // Due: none, around now, a local 17:00, before 1970, and one with no calendar date.
        const std::optional<int64_t> dues[] = {std::nullopt,
                                               NOW + (i % 20 - 10) * DAY,
                                               std::nullopt,
                                               NOW - 5 * DAY + 5 * HOUR,
                                               -400 * DAY,
                                               std::nullopt,
                                               std::numeric_limits<int64_t>::max()};
        // The second entry of the list runs from ten days before NOW to nine days after: i = 20
        // gives -10 and i = 19 gives 9.
        bind_optional(task, 11, pick(dues, n.next(100)));
        // Some orders repeat, so ties fall back to the id.
        task.bind(12, i % 7 == 0 ? pick(orders, n.next(100)) : static_cast<double>(i % 150));
        task.bind(13, created);
        task.bind(14, created + static_cast<int64_t>(n.next(5000)));
        // Only a done task draws here, since the conditional evaluates just the chosen branch; how
        // far the sequence has advanced therefore depends on the status. Every 17th task that is
        // not done still gets a completion time.
        bind_optional(task, 15,
                      status == "done" ? pick(completions, n.next(100))
                      : i % 17 == 0    ? std::optional<int64_t>(NOW - DAY)
                                       : std::nullopt);
        if (i % 11 == 0) {
            task.bind(16, "quillmark:legacy-" + std::to_string(i));
        } else {
            // Without this NULL, task 12 would be stored with the external id bound for task 11.
            task.bind(16);
        }
        // For i = 5 the remainder 5 % 3 = 2 gives NOW plus 2 hours 17 minutes. A multiple of both
        // 5 and 9, such as 45, takes the first branch. Multiples of 10 are also multiples of 5, so
        // each reminded_at set below belongs to a task with a remind_at.
        bind_optional(task, 17,
                      i % 5 == 0   ? std::optional<int64_t>(NOW + (i % 3) * HOUR + 17 * 60)
                      : i % 9 == 0 ? std::optional<int64_t>(std::numeric_limits<int64_t>::min())
                                   : std::nullopt);
        bind_optional(task, 18, i % 10 == 0 ? std::optional<int64_t>(NOW) : std::nullopt);
        bind_optional(task, 19, i % 8 == 0 ? std::optional<int64_t>(i / 8) : std::nullopt);
        task.exec();
        // A statement that has run must be reset before it can be bound and run again.
        task.reset();

        const uint32_t files = n.next(4);
        // Drawn even when the task gets no files. At most three neighbouring places of the eight
        // are used, so a task never has the same path twice: a start of 95 gives places 7, 0 and
        // 1.
        const uint32_t first_path = n.next(100);
        for (uint32_t f = 0; f < files; ++f) {
            const std::string& path = pick(paths, first_path + f);
            file.bind(1, i);
            file.bind(2, path);
            file.bind(3, path.empty() ? "" : std::filesystem::path(path).filename().string());
            file.bind(4, created + 10 + f);
            file.exec();
            file.reset();
        }
        const uint32_t updates = n.next(4);
        for (uint32_t c = 0; c < updates; ++c) {
            comment.bind(1, i);
            comment.bind(2, pick(bodies, n.next(100)));
            comment.bind(3, created + HOUR + c * 60);
            comment.exec();
            comment.reset();
        }
        if (i % 3 == 0) {
            entry.bind(1, i);
            entry.bind(2, created + 2 * HOUR);
            entry.bind(3, created + 2 * HOUR + 1500 + i);
            entry.exec();
            entry.reset();
        }
    }
    // Time tracked on a task that was deleted since.
    db.exec("INSERT INTO time_entries (task_id, started_at, ended_at) VALUES (9999, " +
            std::to_string(NOW - 2 * DAY) + ", " + std::to_string(NOW - 2 * DAY + 1800) + ")");
    // Without the commit, the transaction's destructor would roll all rows back and the other
    // connections would find an empty plan.
    transaction.commit();
}

// The id and the arguments are put in as raw JSON, so a text id must bring its own quotes, and
// null or an object can serve as an id. Only the name is quoted here.
std::string tool_line(const std::string& id, const std::string& name,
                      const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":")" +
           name + R"(","arguments":)" + arguments + "}}";
}

// The request lines whose replies are compared.
std::vector<std::string> protocol_requests() {
    // The three single tasks were filled differently: 7 draws its sort order, 66 has an external
    // id and a time entry, and 299, a multiple of 13, has a running timer.
    return {
        tool_line("1", "list_tasks", "{}"),
        tool_line(R"("text id")", "list_tasks", R"({"include_done_days":30,"bucket":"today"})"),
        tool_line("3", "list_tasks", R"({"bucket":"backlog","status":"waiting"})"),
        tool_line("4", "list_tasks", R"({"project":"home"})"),
        tool_line("5", "list_tasks", R"({"project":"Café","include_done_days":1})"),
        tool_line("6", "list_tasks", R"({"bucket":"nowhere"})"),
        tool_line("null", "list_tasks", R"({"status":"in_progress","project":"CAFÉ"})"),
        tool_line(R"({"k":[1,2.5]})", "list_tasks", R"({"status":"done","include_done_days":14})"),
        tool_line("9", "time_report", R"({"from_date":"2025-02-24","to_date":"2025-03-07"})"),
        tool_line("10", "get_task", R"({"id":7})"),
        tool_line("11", "get_task", R"({"id":66})"),
        tool_line("12", "get_task", R"({"id":299})"),
    };
}

// What the server writes for the lines, read back from its output.
std::string served(Connection& db, const std::filesystem::path& folder,
                   const std::vector<std::string>& lines) {
    const auto in_path = folder / "requests.txt";
    const auto out_path = folder / "replies.txt";
    {
        // The stream closes at the end of this block, which flushes the requests to disk before
        // the server opens the file.
        std::ofstream in(in_path);
        for (const auto& line : lines) in << line << '\n';
    }
    const int in_fd = ::open(in_path.c_str(), O_RDONLY);
    // The second test comes here twice with the same folder, so the file is truncated; otherwise
    // the end of a longer earlier reply could remain.
    const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    mcp::serve_lines(db, in_fd, out_fd);
    ::close(in_fd);
    ::close(out_fd);
    std::ifstream out(out_path, std::ios::binary);
    std::stringstream text;
    text << out.rdbuf();
    return text.str();
}

// The JSON text the page receives for a command's answer.
std::string page_text(CommandResult result) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(result.ok()) << result.error.value_or("");
    return answer_text(std::move(result));
}

std::string with_folder_marked(std::string text, const std::string& folder) {
    for (std::size_t at = text.find(folder); at != std::string::npos;
         at = text.find(folder, at + 1)) {
        // The folder's name changes between runs, so it cannot stand in the expected bytes. The
        // folder must not be empty: an empty text is found at every position, and the loop would
        // not end.
        text.replace(at, folder.size(), FOLDER_MARK);
    }
    return text;
}

// A newline at the end of the text adds no empty last line, so "a\nb\n" gives two lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ListingReplies, SameBytesAsBeforeOnAVariedPlan) {
    // An hour ahead of UTC, with summer time from the last Sunday of March to the last Sunday of
    // October. NOW is thus 13:00 local time on any machine.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FixedClock clock(NOW);
    PlanFile plan;
    const std::filesystem::path folder = plan.folder();
    {
        Connection db = plan.open();
        fill_varied_plan(db, folder);
    }
    AppState state(plan.open());
    std::string replies = "plan_list_tasks " + page_text(plan_list_tasks(state)) + "\n";
    replies += "plan_report " + page_text(plan_report(NOW - 12 * DAY, NOW, state)) + "\n";
    Connection db = plan.open();
    replies += served(db, folder, protocol_requests());
    replies = with_folder_marked(replies, folder.string());

    const auto golden = std::filesystem::path(__FILE__).parent_path() / "listing_replies.golden";
    // Being set is enough, even to an empty value. The test then ends as skipped, so a run that
    // wrote the file does not pass as a comparison.
    if (std::getenv("QUILLMARK_WRITE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << replies;
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream expected_file(golden, std::ios::binary);
    ASSERT_TRUE(expected_file) << "missing " << golden;
    std::stringstream expected;
    expected << expected_file.rdbuf();

    const auto got = lines_of(replies);
    const auto want = lines_of(expected.str());
    // This has to stop the test, because the loop uses one index for both lists.
    ASSERT_EQ(got.size(), want.size()) << "a different number of replies";
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] == want[i]) continue;
        std::size_t at = 0;
        while (at < got[i].size() && at < want[i].size() && got[i][at] == want[i][at]) ++at;
        // Taking 80 from a smaller unsigned number would wrap around. A difference at byte 300
        // gives 220, so the message shows 80 bytes before it and up to 120 from it on. The start
        // never exceeds either line's length, which substr requires.
        const std::size_t from = at < 80 ? 0 : at - 80;
        ADD_FAILURE() << "reply " << i + 1 << " differs from byte " << at
                      << ":\n  got:  " << got[i].substr(from, 200)
                      << "\n  want: " << want[i].substr(from, 200);
    }
}

// Written as the rows are read, a listing that meets a row it cannot read still answers only the
// error, with nothing of the rows before it. The protocol's rows show no files, so a file row it
// cannot read leaves its listing whole.
TEST(ListingReplies, ARowThatCannotBeReadFailsTheListingWhole) {
    FixedClock clock(NOW);
    PlanFile plan;
    const std::filesystem::path folder = plan.folder();
    const std::string listed = tool_line("1", "list_tasks", "{}");
    // The message is put in unescaped, which suits texts without quotes or backslashes. The
    // newline is part of the expected reply, because served returns the output with its line ends.
    const auto error_line = [](const std::string& text) {
        return R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":")" + text +
               R"(","type":"text"}],"isError":true}})"
               "\n";
    };
    // SQLite lets a column hold a value of another type, so a plain UPDATE is enough to make a row
    // unreadable.
    const struct {
        const char* spoil;
        std::string page;
        std::optional<std::string> protocol;  // the error line, or nothing when it lists all
    } cases[] = {
        {"UPDATE tasks SET tracked_seconds = 'lots' WHERE id = 2",
         "Invalid column type Text at index: 8, name: tracked_seconds",
         error_line("Invalid column type Text at index: 8, name: tracked_seconds")},
        {"UPDATE task_files SET path = x'00ff' WHERE task_id = 2",
         "Invalid column type Blob at index: 1, name: path", std::nullopt},
    };
    for (const auto& c : cases) {
        Connection db = plan.open();
        // Both cases use the same plan file, so the tasks are set up anew each time. The spoiled
        // task is second in sort order, which leaves a readable row before it and one after it.
        db.exec(
            "DELETE FROM tasks; INSERT INTO tasks (id, title, sort_order, created_at, updated_at) "
            "VALUES (1, 'first', 1, 1, 1), (2, 'second', 2, 1, 1), (3, 'third', 3, 1, 1); "
            "INSERT INTO task_files (task_id, path, name, added_at) VALUES (2, '/a.txt', 'a.txt', "
            "1)");
        db.exec(c.spoil);
        AppState state(plan.open());
        const CommandResult page = plan_list_tasks(state);
        EXPECT_EQ(page.error.value_or("(listed)"), c.page) << c.spoil;
        EXPECT_FALSE(page.written) << "the rows before the bad one went out";
        const std::string reply = served(db, folder, {listed});
        if (c.protocol) {
            EXPECT_EQ(reply, *c.protocol) << c.spoil;
        } else {
            // A count of 3 shows that the task with the spoiled file row is listed too.
            EXPECT_NE(reply.find(R"("structuredContent":{"count":3,)"), std::string::npos) << reply;
        }
    }
}

}  // namespace
}  // namespace quillmark::plan::testing
