/*
 * Feeds single lines of text to the JSON-RPC handler and compares the exact reply, or the lack of
 * one. A line passes through three stages that the tests take in turn: parsing, where a failure
 * answers with a null id; the check that it is a request, where an object without an id or a value
 * of another kind gets silence; and the choice of method. Tool calls add a fourth stage, whose
 * failures travel inside a normal result. The fixture gives each test its own plan and connection,
 * but the lines of one test share them, so an earlier line can change what a later one sees.
 */
#include "mcp/jsonrpc.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/plan_file.hpp"

namespace {

using quillmark::mcp::handle_mcp_request;
using quillmark::mcp::write_json;
using quillmark::plan::testing::PlanFile;
using quillmark::plan::testing::scalar;

// Can't be mistaken for a real reply, since those are JSON objects and start with a brace.
constexpr const char* NO_REPLY = "(no reply)";

// Turns the optional reply into plain text, so that silence can stand in a table beside real
// replies. The reply is moved from because its text is taken out rather than copied.
std::string reply_to(quillmark::plan::Connection& db, const std::string& line) {
    auto reply = handle_mcp_request(db, line);
    return reply ? std::move(*reply).take_string() : NO_REPLY;
}

// One line as a client sends it, and the exact text expected back or NO_REPLY.
struct LineCase {
    std::string line;
    std::string reply;
};

class JsonRpc : public ::testing::Test {
  protected:
    PlanFile plan;
    // Has to stay below plan: members are built in order of declaration and this one calls
    // plan.open(). They are destroyed in reverse, so the connection closes before the plan goes.
    quillmark::plan::Connection db = plan.open();

    // Runs the lines in order on the one connection. A mismatch does not stop the loop, and the
    // message names the line that caused it.
    void expect_replies(const std::vector<LineCase>& cases) {
        for (const auto& c : cases) EXPECT_EQ(reply_to(db, c.line), c.reply) << "line: " << c.line;
    }
};

// Silence has two causes here: the message has no "id", or it isn't an object at all. A batch is
// an array, so it gets no reply even when its members carry ids.
TEST_F(JsonRpc, MessagesThatAreNotRequestsGetNoReply) {
    expect_replies({
        {"{}", NO_REPLY},
        {"[1,2]", NO_REPLY},
        {"42", NO_REPLY},
        {"null", NO_REPLY},
        {"\"ping\"", NO_REPLY},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"id":2,"method":"ping"}])", NO_REPLY},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", NO_REPLY},
        {R"({"jsonrpc":"2.0","method":"ping"})", NO_REPLY},
        {R"({"method":"tools/call","params":{"name":"create_task","arguments":{"title":"x"}}})",
         NO_REPLY},
        {R"([{"id":1,"method":"tools/call","params":{"name":"create_task","arguments":{"title":"x"}}}])",
         NO_REPLY},
    });
    // Neither the notification nor the batch ran its tool.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tasks"), 0);
}

// The id is echoed as a parsed value, not as the characters sent: 1.50 returns as 1.5, object keys
// return sorted, and of two "id" keys the last wins. An explicit null is still an id and gets a
// reply, unlike a missing one. The largest unsigned 64-bit number keeps all its digits. Neither a
// missing "jsonrpc" nor the value "1.0" prevents an answer.
TEST_F(JsonRpc, EveryKindOfIdComesBackAsRead) {
    expect_replies({
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":"abc","method":"ping"})", R"({"id":"abc","jsonrpc":"2.0","result":{}})"},
        {R"({"id":-7,"method":"ping"})", R"({"id":-7,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1.50,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":18446744073709551615,"method":"ping"})",
         R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":true,"method":"ping"})", R"({"id":true,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"b":1,"a":[2]},"method":"ping"})",
         R"({"id":{"a":[2],"b":1},"jsonrpc":"2.0","result":{}})"},
        {R"({"id":[1,"x"],"method":"ping"})", R"({"id":[1,"x"],"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1,"id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"1.0","id":3,"method":"ping"})", R"({"id":3,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":4,"method":"ping","params":null})", R"({"id":4,"jsonrpc":"2.0","result":{}})"},
        {"  {\"id\":5,\"method\":\"ping\"}\t", R"({"id":5,"jsonrpc":"2.0","result":{}})"},
    });
}

// A method that is missing or isn't a string counts as an empty name, hence the message that ends
// in a space. Names are compared with case. A parse error always carries a null id, even when the
// broken line shows one, because nothing is taken from a line that doesn't parse. Columns count
// from 1: the ping object is 24 characters long, so after a space the stray x is at column 26. A
// byte order mark isn't skipped.
TEST_F(JsonRpc, UnknownMethodsAndMalformedLinesGetErrors) {
    expect_replies({
        {R"({"id":1,"method":"PING"})",
         R"({"error":{"code":-32601,"message":"Unknown method PING"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1})",
         R"({"error":{"code":-32601,"message":"Unknown method "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":7})",
         R"({"error":{"code":-32601,"message":"Unknown method "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":"n","method":"notifications/initialized"})",
         R"({"error":{"code":-32601,"message":"Unknown method notifications/initialized"},"id":"n","jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Unknown method resources/list"},"id":1,"jsonrpc":"2.0"})"},
        {"{",
         R"({"error":{"code":-32700,"message":"Parse error: EOF while parsing an object at line 1 column 1"},"id":null,"jsonrpc":"2.0"})"},
        {"hello",
         R"({"error":{"code":-32700,"message":"Parse error: expected value at line 1 column 1"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping"} x)",
         R"({"error":{"code":-32700,"message":"Parse error: trailing characters at line 1 column 26"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"ping",})",
         R"({"error":{"code":-32700,"message":"Parse error: trailing comma at line 1 column 25"},"id":null,"jsonrpc":"2.0"})"},
        {"\xef\xbb\xbf{\"id\":1}",
         R"({"error":{"code":-32700,"message":"Parse error: expected value at line 1 column 1"},"id":null,"jsonrpc":"2.0"})"},
    });
}

TEST_F(JsonRpc, NestingLimitIsCountedFromTheMessage) {
    // The message object is itself the first level, so 126 brackets reach level 127, the deepest
    // that is accepted.
    const std::string ok = R"({"id":1,"method":"ping","params":)" + std::string(126, '[') +
                           std::string(126, ']') + "}";
    EXPECT_EQ(reply_to(db, ok), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    const std::string prefix = R"({"id":1,"method":"ping","params":)";
    // The prefix is 33 characters long, so the bracket that goes too deep is at column 33 + 127 =
    // 160.
    const std::string deep = prefix + std::string(127, '[') + std::string(127, ']') + "}";
    // The 128th level opens at the last of the 127 brackets.
    EXPECT_EQ(
        reply_to(db, deep),
        R"({"error":{"code":-32700,"message":"Parse error: recursion limit exceeded at line 1 column )" +
            std::to_string(prefix.size() + 127) + R"("},"id":null,"jsonrpc":"2.0"})");
}

// Text sent as protocolVersion is returned unchecked, even when empty. If it is missing, is a
// number, or "params" is an array, the reply falls back to "2025-06-18".
TEST_F(JsonRpc, InitializeEchoesAnyTextVersion) {
    const std::string tail =
        R"(,"serverInfo":{"name":"quillmark","title":"Quillmark","version":"0.2.0"}}})";
    // The reply is split around the version. Keys are written in sorted order, which puts
    // protocolVersion after the instructions and before serverInfo.
    const std::string head =
        R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"instructions":"Quillmark is the user's day planner. Read the plan with list_tasks before changing it. Buckets: today, this_week, next_week, backlog. Statuses: todo, in_progress, waiting, done. Priorities: low, normal, high, urgent. Dates are the user's local time.","protocolVersion":)";
    expect_replies({
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
         head + R"("2024-11-05")" + tail},
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":""}})",
         head + R"("")" + tail},
        {R"({"id":1,"method":"initialize"})", head + R"("2025-06-18")" + tail},
        {R"({"id":1,"method":"initialize","params":{"protocolVersion":20250618}})",
         head + R"("2025-06-18")" + tail},
        {R"({"id":1,"method":"initialize","params":["2024-11-05"]})",
         head + R"("2025-06-18")" + tail},
    });
}

TEST_F(JsonRpc, ToolsListIgnoresParamsAndIsStable) {
    const std::string plain = reply_to(db, R"({"id":1,"method":"tools/list"})");
    // The list isn't paged: a cursor changes nothing, and no nextCursor is offered further down.
    EXPECT_EQ(reply_to(db, R"({"id":1,"method":"tools/list","params":{"cursor":"abc"}})"), plain);
    EXPECT_EQ(reply_to(db, R"({"id":1,"method":"tools/list"})"), plain);
    EXPECT_EQ(plain.find("nextCursor"), std::string::npos);
}

// A failed tool call is a normal result with "isError", not a JSON-RPC error. Missing or null
// params give an empty tool name, and names are matched without trimming or folding case.
// Arguments that aren't an object count as none, so get_task asks for its id while list_notes
// simply answers. The add_note line must follow list_notes, which expects an empty plan. Its text
// is escaped twice, once as the indented JSON and again as a string inside the reply.
TEST_F(JsonRpc, ToolCallsWrapOutcomes) {
    expect_replies({
        {R"({"id":1,"method":"tools/call"})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool .","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":null})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool .","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":" get_task"}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool  get_task.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"Get_task","arguments":{"id":1}}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Unknown tool Get_task.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"get_task","arguments":[1]}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"id is needed.","type":"text"}],"isError":true}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"get_task","arguments":{"id":1}}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"That task no longer exists.","type":"text"}],"isError":true}})"},
        {R"({"id":2,"method":"tools/call","params":{"name":"list_notes","arguments":7}})",
         R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"notes\": []\n}","type":"text"}],"structuredContent":{"notes":[]}}})"},
        {R"({"id":3,"method":"tools/call","params":{"name":"add_note","arguments":{"body":" a\"b\\c\u0001é "}}})",
         R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"added\": \"a\\\"b\\\\c\\u0001é\"\n}","type":"text"}],"structuredContent":{"added":"a\"b\\c\u0001é"}}})"},
    });
}

// Structured content has to be an object, so an array, a null or a text is put under "result",
// while an object goes in as it is, even an empty one. The text part shows the value without that
// wrapper. The last row shows that a DEL character is written raw and a newline is escaped.
TEST(ToolResult, ValuesThatAreNotObjectsAreWrapped) {
    using nlohmann::json;
    using quillmark::mcp::mcp_tool_result;
    using quillmark::mcp::ToolOutcome;
    const std::pair<json, std::string> cases[] = {
        {json::array({1, "é"}),
         R"({"content":[{"text":"[\n  1,\n  \"é\"\n]","type":"text"}],"structuredContent":{"result":[1,"é"]}})"},
        {json::object(), R"({"content":[{"text":"{}","type":"text"}],"structuredContent":{}})"},
        {json(nullptr),
         R"({"content":[{"text":"null","type":"text"}],"structuredContent":{"result":null}})"},
        {json("a\x7f\n"),
         "{\"content\":[{\"text\":\"\\\"a\x7f\\\\n\\\"\",\"type\":\"text\"}],\"structuredContent\":"
         "{\"result\":\"a\x7f\\n\"}}"},
    };
    for (const auto& [value, written] : cases) {
        EXPECT_EQ(write_json(mcp_tool_result(ToolOutcome::success(value))), written);
    }
    // A failure carries its message as plain text, without JSON quotes, and has no
    // structuredContent; a success leaves out "isError".
    EXPECT_EQ(write_json(mcp_tool_result(ToolOutcome::failure("No."))),
              R"({"content":[{"text":"No.","type":"text"}],"isError":true})");
}

}  // namespace
