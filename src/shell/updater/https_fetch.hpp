#pragma once
// A GET over HTTPS only (redirects included) that reads the whole body, checking the server against
// the system's certificate store and following the system's proxy variables.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quillmark::shell::updater {

struct FetchProgress {
    // Once, before the first chunk: the announced length, when the server gave one.
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    std::function<void(std::size_t chunk_length)> on_chunk;
};

// Throws quillmark::Error "<what>: <reason>" on any failure or a status outside 200-299.
// `ca_file` replaces the system's certificate store (tests use their own authority). Once `stop` is
// requested the transfer ends within about a second with "<what>: the transfer was stopped.".
std::string https_get(const std::string& url, std::string_view what,
                      const std::optional<std::filesystem::path>& ca_file,
                      const FetchProgress& progress = {}, std::stop_token stop = {});

}  // namespace quillmark::shell::updater
