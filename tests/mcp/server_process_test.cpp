// The built executable in protocol-server mode, started as a client would start it: no display, a
// temporary home, requests on standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mcp/jsonrpc.hpp"
#include "mcp/server.hpp"
#include "run_process.hpp"
#include "support/plan_file.hpp"

namespace {

using namespace quillmark::plan::testing;
namespace fs = std::filesystem;

const std::string PING_1 = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
// Replies are compared as text, so the keys stand in the order the server writes them, with id
// before jsonrpc.
const std::string PONG_1 = R"({"id":1,"jsonrpc":"2.0","result":{}})";

// The title goes into the JSON unescaped, which lets a test send raw bytes such as 0xFF; a quote
// or backslash in it would change the request itself.
std::string create(const std::string& title, int id) {
    return R"({"id":)" + std::to_string(id) +
           R"(,"method":"tools/call","params":{"name":"create_task","arguments":{"title":")" +
           title + R"("}}})";
}

// Each test gets a fresh fixture and so its own folder and plan. The members are initialised in
// the order they are declared, so scratch must come before the paths built from it, and those
// before env. A test may replace env before it starts the server.
class ServerProcess : public ::testing::Test {
  protected:
    PlanFile scratch;  // a temporary folder; its own plan file is not used
    std::string home = scratch.folder() + "/home";
    std::string data = scratch.folder() + "/data";
    std::string db_path = data + "/com.brindlex.quillmark/quillmark.sqlite";
    // Deliberately no DISPLAY or WAYLAND_DISPLAY: this mode must never need one.
    std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + data, "TZ=UTC0"};

    // Only the home folder is made here; the data folder is left for the server to create.
    void SetUp() override { fs::create_directories(home); }

    ProcessResult serve(const std::string& input,
                        std::vector<std::string> argv = {"quillmark", "--mcp"}) {
        return run_process(argv, env, input, scratch.folder());
    }
    // The database is opened read-only, so this throws when the server has made no plan file
    // instead of creating an empty one.
    int64_t tasks_in_plan() {
        SQLite::Database db(db_path);
        return scalar(db, "SELECT COUNT(*) FROM tasks");
    }
};

TEST_F(ServerProcess, EmptyInputCreatesThePlanAndExitsQuietly) {
    const ProcessResult result = serve("");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(db_path));
    EXPECT_EQ(tasks_in_plan(), 0);
}

// Descriptor 0 is closed in the child, so reading from it fails; the server is expected to treat
// that like an empty input, and still create the plan.
TEST_F(ServerProcess, NoStandardInputAtAllIsTheEndOfInput) {
    const ProcessResult result =
        run_process({"quillmark", "--mcp"}, env, "", scratch.folder(), Streams::NoInput);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(tasks_in_plan(), 0);
}

TEST_F(ServerProcess, FallsBackToHomeWhenXdgDataHomeIsNotAbsolute) {
    // The relative XDG_DATA_HOME is passed over, and the plan lands under .local/share in the home
    // folder.
    env = {"HOME=" + home, "XDG_DATA_HOME=relative/dir"};
    EXPECT_EQ(serve(PING_1 + "\n").out, PONG_1 + "\n");
    EXPECT_TRUE(fs::exists(home + "/.local/share/com.brindlex.quillmark/quillmark.sqlite"));
}

TEST_F(ServerProcess, FramingOfLines) {
    // Nine lines go in and four replies come out. Lines that hold only white space, including the
    // wide spaces U+3000, get no answer, nor does the notification, which has no id. The last
    // request has no line feed and is still served.
    const std::string input = "\r\n" + std::string("  \t \n") + "\xe3\x80\x80\xe3\x80\x80\n" +
                              PING_1 + "\r\n" + R"({"method":"notifications/initialized"})" + "\n" +
                              "\n" + R"({"id":2,"method":"ping"}{"id":3})" + "\n" +
                              R"({"id":"é\u2028","method":"x\u007f/"})" + "\n" + create("last", 4);
    const ProcessResult result = serve(input);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    const std::string expected =
        PONG_1 + "\n" +
        R"({"error":{"code":-32700,"message":"Parse error: trailing characters at line 1 column 25"},"id":null,"jsonrpc":"2.0"})" +
        "\n" +
        "{\"error\":{\"code\":-32601,\"message\":\"Unknown method "
        "x\x7f/\"},\"id\":\"é\xe2\x80\xa8\",\"jsonrpc\":\"2.0\"}\n";
    // This has to stop the test on failure, because the substr below throws when the output is
    // shorter than the expected text.
    ASSERT_EQ(result.out.substr(0, expected.size()), expected);
    const std::string last = result.out.substr(expected.size());
    EXPECT_EQ(last.rfind(R"({"id":4,"jsonrpc":"2.0","result":{"content":)", 0), 0u) << last;
    EXPECT_EQ(last.find('\n'), last.size() - 1);  // one line, ended by a line feed alone
    EXPECT_EQ(tasks_in_plan(), 1);
}

// A byte that is not valid UTF-8 counts as the end of input and not as a bad request: the ping
// before it is answered, it gets no error reply itself, the create after it never runs, and the
// exit status is still 0.
TEST_F(ServerProcess, InvalidUtf8EndsTheServerBeforeLaterLines) {
    const ProcessResult result =
        serve(PING_1 + "\n" + create("a\xff", 2) + "\n" + create("never", 3) + "\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, PONG_1 + "\n");
    EXPECT_EQ(tasks_in_plan(), 0);
}

TEST_F(ServerProcess, GoesOnWhenTheClientStopsReading) {
    const std::string input = create("a", 1) + "\n" + create("b", 2) + "\n" + create("c", 3) + "\n";
    const ProcessResult result =
        run_process({"quillmark", "--mcp"}, env, input, scratch.folder(), Streams::OutputUnread);
    // A process ended by a broken pipe signal would show -1 here. All three tasks must be stored
    // although none of the replies could be delivered.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(tasks_in_plan(), 3);
}

TEST_F(ServerProcess, OnlyAnExactArgumentSelectsTheMode) {
    // The argument counts at any position, even as argv[0], and other arguments around it are
    // ignored.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"quillmark", "foo", "--mcp", "bar"}, {"--mcp"}, {"quillmark", "--mcp", "--MCP"}}) {
        EXPECT_EQ(serve(PING_1 + "\n", argv).out, PONG_1 + "\n") << argv.back();
    }
    // A different case, a single dash, an added value or a blank at either end does not match.
    for (const char* arg : {"--MCP", "-mcp", "mcp", "--mcp=1", "--mcp ", " --mcp"}) {
        const ProcessResult result = serve(PING_1 + "\n", {"quillmark", arg});
        EXPECT_EQ(result.out, "") << arg;  // the desktop mode never answers on standard output
    }
}

struct StartFailure {
    std::string name;
    std::vector<std::string> env;
    std::string error;  // the exact standard error; "<path>" stands for the database path
};

TEST_F(ServerProcess, StartUpFailuresWriteOneLineAndExitOne) {
    const std::string blocked = scratch.folder() + "/blocked";
    std::ofstream(blocked) << "a file where a folder should be";
    const std::string bad_schema = scratch.folder() + "/bad";
    // The folder is valid here and the file opens, but its tasks table has only the column x, so
    // the failure comes later, from the first statement that needs status.
    fs::create_directories(bad_schema + "/com.brindlex.quillmark");
    {
        // The inner block closes this connection before any server opens the file.
        SQLite::Database db(bad_schema + "/com.brindlex.quillmark/quillmark.sqlite",
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE tasks (x)");
    }
    // The first two cases leave no absolute folder to use. In the next two a plain file stands
    // where a folder is needed, and the byte FF in the path is printed as the replacement
    // character EF BF BD. Texts without a final line feed are only the start of the expected line.
    const StartFailure cases[] = {
        {"no folder", {}, "Quillmark MCP: could not find the app data folder.\n"},
        {"relative home",
         {"HOME=home", "XDG_DATA_HOME="},
         "Quillmark MCP: could not find the app data folder.\n"},
        {"file in the way",
         {"XDG_DATA_HOME=" + blocked},
         "Quillmark MCP: could not open " + blocked +
             "/com.brindlex.quillmark/quillmark.sqlite: unable to open database file"},
        {"path not UTF-8",
         {"XDG_DATA_HOME=" + blocked + "/\xff"},
         "Quillmark MCP: could not open " + blocked +
             "/\xef\xbf\xbd/com.brindlex.quillmark/quillmark.sqlite: unable to open database file"},
        {"schema",
         {"XDG_DATA_HOME=" + bad_schema},
         "Quillmark MCP: could not open " + bad_schema +
             "/com.brindlex.quillmark/quillmark.sqlite: no such column: status\n"},
    };
    for (const auto& c : cases) {
        // This replaces the fixture's whole environment, so HOME is unset unless the case lists
        // it.
        env = c.env;
        const ProcessResult result = serve(PING_1 + "\n");
        EXPECT_EQ(result.exit_status, 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // The open error may carry more after SQLite's own words, but it stays one line.
        EXPECT_EQ(result.err.substr(0, c.error.size()), c.error) << c.name;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.name;
    }
}

// SQLite changes data_version on a connection only when a different connection commits. The
// watcher must therefore be separate from the server's connection, and both readings must come
// from that same watcher, the first one before the request.
TEST(ServerConnection, ChangesReachOtherConnectionsThroughTheDataVersion) {
    PlanFile plan;
    quillmark::plan::Connection server = plan.open();
    quillmark::plan::Connection watcher = plan.open();
    const int64_t before = scalar(watcher, "PRAGMA data_version");
    quillmark::mcp::handle_mcp_request(server, create("seen", 1));
    EXPECT_NE(scalar(watcher, "PRAGMA data_version"), before);
    EXPECT_EQ(scalar(watcher, "SELECT COUNT(*) FROM tasks WHERE title = 'seen'"), 1);
}

}  // namespace
