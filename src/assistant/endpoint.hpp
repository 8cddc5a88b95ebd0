#pragma once
// Where the assistant relay is and which bearer token goes with a request, read from the
// environment anew for every request.
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::assistant {

struct BackendEndpoint {
    std::string base_url;              // trimmed, no trailing "/", never empty
    std::optional<std::string> token;  // trimmed, never empty when present
};

// The relay's address when BRINVEL_API_BASE_URL is missing or not UTF-8 (a build setting).
std::string_view default_base_url();

// No endpoint when BRINVEL_API_BASE_URL is set to something empty, blank or only slashes.
std::optional<BackendEndpoint> backend_endpoint();

}  // namespace quillmark::assistant
