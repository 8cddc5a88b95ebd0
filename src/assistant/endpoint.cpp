#include "assistant/endpoint.hpp"

#include <cstdlib>
#include <utility>

#include "common/text.hpp"

namespace quillmark::assistant {
namespace {

// A variable that is missing or not UTF-8 counts as unset.
std::optional<std::string_view> read_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

std::string_view default_base_url() {
    return QUILLMARK_AI_RELAY_DEFAULT_URL;
}

std::optional<BackendEndpoint> backend_endpoint() {
    std::string base = trim(read_variable("BRINVEL_API_BASE_URL").value_or(default_base_url()));
    // Only the slashes go: white space that stood before them stays.
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return std::nullopt;

    BackendEndpoint endpoint{std::move(base), std::nullopt};
    if (const auto token = read_variable("BRINVEL_APP_TOKEN")) {
        std::string trimmed = trim(*token);
        if (!trimmed.empty()) endpoint.token = std::move(trimmed);
    }
    return endpoint;
}

}  // namespace quillmark::assistant
