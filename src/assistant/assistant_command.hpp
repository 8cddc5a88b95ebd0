#pragma once
// The body of the page command "ai_plan_assistant": checks the request's message, finds the relay
// and hands back the relay's answer unchanged.
#include <nlohmann/json.hpp>
#include <stop_token>

namespace quillmark::assistant {

// Blocking for up to twice AI_REQUEST_TIMEOUT and safe to call from any thread; the dispatcher runs
// it on a thread of its own, stopped through `stop` when the window closes. Returns whatever JSON
// value the relay answered; throws quillmark::Error with the text for the page.
nlohmann::json ai_plan_assistant(const nlohmann::json& request, std::stop_token stop = {});

}  // namespace quillmark::assistant
