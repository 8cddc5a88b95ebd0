#include "assistant/assistant_command.hpp"

#include <utility>

#include "assistant/endpoint.hpp"
#include "assistant/relay_call.hpp"
#include "common/error.hpp"
#include "common/text.hpp"

namespace quillmark::assistant {
namespace {

bool has_message(const nlohmann::json& request) {
    if (!request.is_object()) return false;
    const auto message = request.find("message");
    return message != request.end() && message->is_string() &&
           !trim(message->get_ref<const std::string&>()).empty();
}

}  // namespace

nlohmann::json ai_plan_assistant(const nlohmann::json& request, std::stop_token stop) {
    // The message is tested first, so a blank one is reported even when no relay is configured.
    if (!has_message(request)) throw Error("Tell Quillmark AI what you'd like to plan.");
    std::optional<BackendEndpoint> endpoint = backend_endpoint();
    if (!endpoint) throw Error("Quillmark AI isn't available right now.");
    return request_ai_plan(std::move(*endpoint), request, AI_REQUEST_TIMEOUT, std::move(stop));
}

}  // namespace quillmark::assistant
