#pragma once
// The one exchange with the assistant relay: POST the request, hand back its JSON answer. Every
// failure is a quillmark::Error whose text the page shows as it comes.
#include <chrono>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/endpoint.hpp"

namespace quillmark::assistant {

// How long the relay has for its status and headers, and again for its body.
inline constexpr std::chrono::milliseconds AI_REQUEST_TIMEOUT{std::chrono::seconds(40)};

// What came back from the relay, read whole.
struct RelayReply {
    long status = 0;
    std::string body;
    bool body_complete = false;  // false when the body broke off or did not arrive in time
};

// Blocking: run it off the window's event-loop thread. `timeout` is shortened only by tests. Once
// `stop` is requested the exchange ends at once, as one that was not answered.
nlohmann::json request_ai_plan(BackendEndpoint endpoint, const nlohmann::json& request,
                               std::chrono::milliseconds timeout = AI_REQUEST_TIMEOUT,
                               std::stop_token stop = {});

// The reply unchanged when its status lies from 200 to 299; otherwise throws
// "AI request failed with <status> <reason>: <body>".
RelayReply check_ai_reply(RelayReply reply);

// The answer of a reply read whole: its JSON value, or throws the error for an unsuccessful status,
// a body that broke off, or a body that is not one JSON value.
nlohmann::json read_relay_answer(RelayReply reply);

// "404 Not Found"; a number without a standard phrase reads "306 <unknown status code>".
std::string status_with_reason(long status);

}  // namespace quillmark::assistant
