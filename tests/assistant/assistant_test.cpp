/*
 * Checks the assistant's relay client from outside: which address and token it takes from the
 * environment, what it puts on the wire and which text a failure gives. Tests that need a server
 * start a FakeRelay with a scripted reply, point the client at its port and read back what the
 * relay recorded. ai_plan_assistant finds its endpoint in the environment, so its tests set the
 * variables through ScopedEnv first; request_ai_plan is handed the endpoint, plus a time-out or
 * stop token where timing matters. The fixture unsets the address and token beforehand, so the
 * machine's own settings do not reach a test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>

#include "assistant/assistant_command.hpp"
#include "assistant/endpoint.hpp"
#include "assistant/relay_call.hpp"
#include "fake_relay.hpp"
#include "support/call_beside.hpp"
#include "support/error_text.hpp"

namespace quillmark::assistant {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::closed_port;
using testing::FakeRelay;
using testing::reply_with;
using testing::ScriptedReply;

// Sets or removes an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value is copied before the change, because the pointer from getenv may no longer
    // hold it after setenv. A nullopt value removes the variable, while an empty string leaves it
    // set but empty; the endpoint tests depend on that difference.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Scopes nest: a test's own ScopedEnv lies over the fixture's and is destroyed first, so the
    // values come back in reverse order.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty when the variable was not set on entry, so that it is removed again rather than left
    // as an empty string.
    std::optional<std::string> old_;
};

using quillmark::testing::CallBeside;
using quillmark::testing::error_of;

class RelayTest : public ::testing::Test {
  protected:
    // Loopback never goes through a proxy the machine may have configured.
    ScopedEnv no_proxy_{"NO_PROXY", "127.0.0.1"};
    ScopedEnv base_{"BRINVEL_API_BASE_URL", std::nullopt};
    ScopedEnv token_{"BRINVEL_APP_TOKEN", std::nullopt};
};

// The smallest request that passes the message check, for tests in which the request's content
// does not matter.
const json kPlanRequest = {{"message", "Plan my day"}};

TEST_F(RelayTest, EndpointTakesTheTrimmedAddressOrNone) {
    const std::string built_in(default_base_url());
    // The cases below cut off the last character of built_in and rely on it being the slash, so a
    // different ending has to stop the test here.
    ASSERT_TRUE(built_in.starts_with("https://") && built_in.ends_with("/prod/"));
    struct Case {
        std::optional<std::string> variable;
        std::optional<std::string> base_url;
    };
    const Case cases[] = {
        {std::nullopt, built_in.substr(0, built_in.size() - 1)},
        {"\xff\xfe", built_in.substr(0, built_in.size() - 1)},  // not UTF-8: as if unset
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"///", std::nullopt},
        {" \u00a0///\u3000", std::nullopt},
        {"  http://relay.test/x///  ", "http://relay.test/x"},
        {"http://relay.test/ /", "http://relay.test/ "},  // trimming comes before the slashes go
        {"\u2003https://relay.test\u2028", "https://relay.test"},
    };
    for (const Case& c : cases) {
        ScopedEnv base("BRINVEL_API_BASE_URL", c.variable);
        const auto endpoint = backend_endpoint();
        SCOPED_TRACE(c.variable.value_or("(unset)"));
        // An assertion, since the comparison below dereferences c.base_url and may do so only when
        // both sides agree that there is an address.
        ASSERT_EQ(endpoint.has_value(), c.base_url.has_value());
        if (endpoint) {
            EXPECT_EQ(endpoint->base_url, *c.base_url);
        }
    }
}

TEST_F(RelayTest, EndpointTakesATokenOnlyWhenItHasText) {
    // The loop dereferences the endpoint without testing it, which holds because this address is
    // not blank.
    ScopedEnv base("BRINVEL_API_BASE_URL", "http://relay.test");
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt},       {" \t\r\n", std::nullopt},
        {"\xff", std::nullopt},       {"  s3cret  ", "s3cret"}, {"two words", "two words"},
    };
    for (const auto& [variable, token] : cases) {
        ScopedEnv env("BRINVEL_APP_TOKEN", variable);
        EXPECT_EQ(backend_endpoint()->token, token) << variable.value_or("(unset)");
    }
}

// A missing message, one of the wrong type, a request that is no object and a message of blanks
// alone all get the same text. The blanks include Unicode ones such as U+0085 and U+3000.
TEST_F(RelayTest, RequestWithoutAMessageIsRefusedBeforeAnythingElse) {
    FakeRelay relay(reply_with(200, "{}"));
    ScopedEnv base("BRINVEL_API_BASE_URL", relay.base_url());
    const json requests[] = {
        json::object(),
        {{"message", 42}},
        {{"message", nullptr}},
        {{"text", "Plan my day"}},
        "Plan my day",
        json::array({"Plan my day"}),
        {{"message", " \t\r\n\u00a0"}},
        {{"message", "\u2003\u3000\u2028\u0085"}},
    };
    for (const json& request : requests)
        EXPECT_EQ(error_of([&] { ai_plan_assistant(request); }),
                  "Tell Quillmark AI what you'd like to plan.")
            << request.dump();
    // The relay counts a connection when it accepts it, not when a request is complete, so a call
    // that connected and sent nothing would show up too.
    EXPECT_EQ(relay.connections(), 0);

    // The message is tested before the relay's address is looked up.
    ScopedEnv no_relay("BRINVEL_API_BASE_URL", "");
    // Looking up the empty address first would give the "isn't available" text, so the text
    // received tells which check ran first.
    EXPECT_EQ(error_of([] {
                  ai_plan_assistant({{"message", "  "}});
              }),
              "Tell Quillmark AI what you'd like to plan.");
}

TEST_F(RelayTest, NoRelayAddressLeavesTheAssistantUnavailable) {
    for (const char* value : {"", "   ", "///"}) {
        ScopedEnv base("BRINVEL_API_BASE_URL", value);
        EXPECT_EQ(error_of([] { ai_plan_assistant(kPlanRequest); }),
                  "Quillmark AI isn't available right now.")
            << value;
    }
}

// Unchanged refers to the values, not to the order of keys: nlohmann::json sorts object keys, so
// the expected texts are sorted as well. The message keeps its outer blanks on the wire, although
// the check for an empty message ignores them.
TEST_F(RelayTest, RequestGoesOutUnchangedAndTheAnswerComesBackUnchanged) {
    const std::string answer =
        R"({"reply":"Two ideas","actions":[{"type":"create_task","title":"Call the bank"}]})";
    FakeRelay relay(reply_with(200, answer));
    const json request = json::parse(
        R"({"tasks":[{"title":"Ünïcode","id":1}],"message":"  plan my day  ","now":1700000000,)"
        R"("projects":["Home"],"extra":{"b":1,"a":2.5}})");
    // The base address's own path is kept; trailing slashes go; a kept blank is escaped.
    const std::pair<std::string, std::string> targets[] = {
        {"", "/ai/plan/assistant"},
        {"/base//", "/base/ai/plan/assistant"},
        {"/ /", "/%20/ai/plan/assistant"},
    };
    for (const auto& [suffix, target] : targets) {
        ScopedEnv base("BRINVEL_API_BASE_URL", relay.base_url() + suffix);
        EXPECT_EQ(
            ai_plan_assistant(request).dump(),
            R"({"actions":[{"title":"Call the bank","type":"create_task"}],"reply":"Two ideas"})");
        // The relay records a request before it replies, so once the call has returned its request
        // is the last entry. The copy is needed because requests() returns a temporary vector.
        auto received = relay.requests().back();
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.target, target);
        EXPECT_EQ(received.headers["content-type"], "application/json");
        EXPECT_EQ(received.body,
                  R"({"extra":{"a":2.5,"b":1},"message":"  plan my day  ","now":1700000000,)"
                  R"("projects":["Home"],"tasks":[{"id":1,"title":"Ünïcode"}]})");
    }
}

// A token that is blank after trimming must leave the header out altogether, not send a bare
// "Bearer". A tab inside the token stays.
TEST_F(RelayTest, BearerHeaderCarriesTheTrimmedTokenOnlyWhenThereIsOne) {
    FakeRelay relay(reply_with(200, "{}"));
    ScopedEnv base("BRINVEL_API_BASE_URL", relay.base_url());
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},    {"", std::nullopt},          {"  \t", std::nullopt},
        {"  s3cret  ", "Bearer s3cret"}, {"ab\tcd", "Bearer ab\tcd"},
    };
    for (const auto& [token, header] : cases) {
        ScopedEnv env("BRINVEL_APP_TOKEN", token);
        ai_plan_assistant(kPlanRequest);
        // A named copy keeps the map alive for the iterator taken from it on the next line.
        auto headers = relay.requests().back().headers;
        const auto found = headers.find("authorization");
        EXPECT_EQ(found == headers.end() ? std::nullopt : std::optional(found->second), header)
            << token.value_or("(unset)");
    }
}

// The answer need not be an object, and white space around the value is accepted. Keys come back
// sorted, so "a" precedes "b" in the last case.
TEST_F(RelayTest, AnyJsonValueIsAnAnswer) {
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "[]"},
        {"null", "null"},
        {R"("just text")", R"("just text")"},
        {" \r\n{\"b\":[1,2.5,true],\"a\":null}\n\t", R"({"a":null,"b":[1,2.5,true]})"},
    };
    for (const auto& [body, expected] : cases) {
        FakeRelay relay(reply_with(200, body));
        EXPECT_EQ(request_ai_plan({relay.base_url(), std::nullopt}, kPlanRequest).dump(), expected);
    }
}

// The status name comes from the client, not from the reply: reply_with sends "Whatever" as the
// reason, yet 404 must read "Not Found". For a failed status the body is appended as it came, with
// U+FFFD for bytes that are not UTF-8; a successful status needs a body that is exactly one JSON
// value.
TEST_F(RelayTest, UnsuccessfulOrUnreadableRepliesCarryTheirTexts) {
    const std::string unreadable =
        "Could not read Quillmark AI's answer: error decoding response body";
    // Both heads announce 50 bytes while the cases send 10 or 9 and then close, so the client sees
    // a body that ends too early.
    const std::string broken_head_200 =
        "HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\n";
    const std::string broken_head_500 =
        "HTTP/1.1 500 Oops\r\nContent-Length: 50\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string error;
    };
    // The byte order mark case needs a refusal by the client, since nlohmann's parser would skip
    // the mark. The deeply nested case is well-formed JSON, 200,000 arrays deep, and must end in
    // an ordinary error.
    const Case cases[] = {
        {"404 empty", reply_with(404, ""), "AI request failed with 404 Not Found: "},
        {"500 two lines", reply_with(500, "Upstream failed\nretry later"),
         "AI request failed with 500 Internal Server Error: Upstream failed\nretry later"},
        {"418 not UTF-8", reply_with(418, "\xff tea"),
         "AI request failed with 418 I'm a teapot: \uFFFD tea"},
        {"306 unknown", reply_with(306, "odd"),
         "AI request failed with 306 <unknown status code>: odd"},
        {"599 unknown", reply_with(599, ""), "AI request failed with 599 <unknown status code>: "},
        {"302 not followed", reply_with(302, "moved", "Location: /elsewhere\r\n"),
         "AI request failed with 302 Found: moved"},
        {"500 body broken off",
         {broken_head_500, "half of it"},
         "AI request failed with 500 Internal Server Error: OpenAI did not return an error body."},
        {"204", {"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", ""}, unreadable},
        {"200 empty", reply_with(200, ""), unreadable},
        {"200 not JSON", reply_with(200, "Sure! Here is your plan."), unreadable},
        {"200 two values", reply_with(200, "{} {}"), unreadable},
        {"200 trailing text", reply_with(200, "{\"reply\":\"x\"} ok"), unreadable},
        {"200 byte order mark", reply_with(200, "\xEF\xBB\xBF{}"), unreadable},
        {"200 body broken off", {broken_head_200, "{\"reply\":"}, unreadable},
        {"200 nested too deep",
         reply_with(200, std::string(200000, '[') + std::string(200000, ']')), unreadable},
    };
    for (const Case& c : cases) {
        FakeRelay relay(c.reply);
        EXPECT_EQ(error_of([&] {
                      request_ai_plan({relay.base_url(), std::nullopt}, kPlanRequest);
                  }),
                  c.error)
            << c.name;
        EXPECT_EQ(relay.requests().size(), 1u) << c.name;  // no retry, no redirect followed
    }
}

// A refused connection and a relay that takes the request but stays silent past the 300 ms
// time-out give the same text, which names the full request address.
TEST_F(RelayTest, UnreachableOrSilentRelayIsNotReached) {
    const int port = closed_port();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(error_of([&] {
                  request_ai_plan({base, std::nullopt}, kPlanRequest);
              }),
              "Could not reach Quillmark AI: error sending request for url (" + base +
                  "/ai/plan/assistant)");

    ScriptedReply silent;
    silent.hang = true;
    FakeRelay relay(silent);
    EXPECT_EQ(error_of([&] {
                  request_ai_plan({relay.base_url(), std::nullopt}, kPlanRequest, 300ms);
              }),
              "Could not reach Quillmark AI: error sending request for url (" + relay.base_url() +
                  "/ai/plan/assistant)");
}

// The window closing stops a call under way: it ends at once as one the relay never answered,
// without waiting out its time-out (an hour here), and the program's end does not wait for it.
TEST_F(RelayTest, AStoppedCallEndsAtOnceAsOneNotAnswered) {
    ScriptedReply silent;
    silent.hang = true;
    FakeRelay relay(silent);
    std::stop_source stop;
    CallBeside call([&] {
        request_ai_plan({relay.base_url(), std::nullopt}, kPlanRequest, 1h, stop.get_token());
    });
    // The stop has to hit a call that is waiting for its answer. A recorded request proves that it
    // was sent in full; stopping earlier could end the call before it had gone out.
    if (!call.wait_until([&] { return !relay.requests().empty(); }))
        FAIL() << "the call ended before the relay had its request: " << call.finish();
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    const std::string error = call.finish();
    // The transfer looks at the stop by itself only once a second.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    EXPECT_EQ(error, "Could not reach Quillmark AI: error sending request for url (" +
                         relay.base_url() + "/ai/plan/assistant)");
}

// The two delays add up to 2400 ms, beyond the 2000 ms time-out, yet each is below it. A single
// limit over the whole exchange would fail the first call.
TEST_F(RelayTest, BodyHasItsOwnTimeOutAfterTheHead) {
    // Head and body each arrive within the time-out, together well after it.
    ScriptedReply slow = reply_with(200, "[1]");
    slow.head_delay = 1200ms;
    slow.body_delay = 1200ms;
    {
        FakeRelay relay(slow);
        // The braces make json{1} the array [1], not the number 1.
        EXPECT_EQ(request_ai_plan({relay.base_url(), std::nullopt}, kPlanRequest, 2000ms), json{1});
    }
    // A body that does not come in time.
    const std::pair<int, std::string> cases[] = {
        {200, "Could not read Quillmark AI's answer: error decoding response body"},
        {503,
         "AI request failed with 503 Service Unavailable: OpenAI did not return an error body."},
    };
    // The head arrives at once and the body stalls, so the status is already known: 200 gives the
    // unreadable answer text, while 503 keeps its status and gets a fixed phrase in place of the
    // body.
    for (const auto& [status, error] : cases) {
        ScriptedReply stalled = reply_with(status, "{}");
        // The relay does not sit out these ten seconds, because its pause ends early when the
        // destructor sets the stop flag.
        stalled.body_delay = 10s;
        FakeRelay relay(stalled);
        EXPECT_EQ(error_of([&] {
                      request_ai_plan({relay.base_url(), std::nullopt}, kPlanRequest, 300ms);
                  }),
                  error);
    }
}

TEST_F(RelayTest, UnsafeTokenOrAddressIsRefusedBeforeAnythingIsSent) {
    FakeRelay relay(reply_with(200, "{}"));
    // Uses the live relay's port, so an attempt to connect despite the scheme would be counted.
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(relay.port());
    struct Case {
        std::string base_url;
        std::optional<std::string> token;
        std::string error;
    };
    // The first token is split into two literals because a hex escape takes in every hex digit
    // that follows, and "cd" would become part of it. The address appears in the error only where
    // it parsed and its scheme was refused; a bad token or an address without a scheme gives the
    // short text.
    const Case cases[] = {
        {relay.base_url(),
         "ab\x01"
         "cd",
         "Could not reach Quillmark AI: builder error"},
        {relay.base_url(), "s3cret\r\nX-Injected: 1",
         "Could not reach Quillmark AI: builder error"},
        {relay.base_url(), "s3cret\x7f", "Could not reach Quillmark AI: builder error"},
        {"relay.test/base", std::nullopt, "Could not reach Quillmark AI: builder error"},
        {ftp, std::nullopt,
         "Could not reach Quillmark AI: builder error for url (" + ftp + "/ai/plan/assistant)"},
        {"file:///tmp", std::nullopt,
         "Could not reach Quillmark AI: builder error for url (file:///tmp/ai/plan/assistant)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] {
                      request_ai_plan({c.base_url, c.token}, kPlanRequest);
                  }),
                  c.error)
            << c.base_url;
    EXPECT_EQ(relay.connections(), 0);
}

}  // namespace
}  // namespace quillmark::assistant
