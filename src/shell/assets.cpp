/*
 * Finds the page's embedded files, unpacks them and names their content types. A request path goes
 * through resolve to become a key of the table, asset_get decodes the entry under that key, and
 * mime_type_for picks a type from the key's ending. Lookups scan the table from the start, and
 * each asset_get decodes afresh, as nothing is cached.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quillmark::shell {

std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stored) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    // Only a first guess at the size; the string grows as decoded data arrives.
    out.reserve(stored.size());
    std::array<std::uint8_t, 4096> in_buf{};
    std::array<std::uint8_t, 4096> out_buf{};
    std::size_t offset = 0;
    std::size_t avail_in = 0;
    const std::uint8_t* next_in = in_buf.data();
    for (;;) {
        // Refilled only once the decoder has used up the last chunk, because a refill overwrites
        // the buffer next_in points into. 10000 stored bytes go in as 4096, 4096 and 1808.
        if (avail_in == 0 && offset < stored.size()) {
            avail_in = std::min(in_buf.size(), stored.size() - offset);
            std::copy_n(stored.data() + offset, avail_in, in_buf.data());
            offset += avail_in;
            next_in = in_buf.data();
        }
        std::size_t avail_out = out_buf.size();
        std::uint8_t* next_out = out_buf.data();
        BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                              &avail_out, &next_out, nullptr);
        // Appended before the result is looked at, since the final call can both produce bytes and
        // report success.
        out.append(reinterpret_cast<const char*>(out_buf.data()), out_buf.size() - avail_out);
        // Success means the stream ended; bytes left over after it make the whole input invalid.
        if (r == BROTLI_DECODER_RESULT_SUCCESS)
            return avail_in == 0 && offset == stored.size()
                       ? std::optional<std::string>(std::move(out))
                       : std::nullopt;
        if (r == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && offset == stored.size() && avail_in == 0)
            return std::nullopt;  // truncated stream
    }
}

bool AssetStore::contains(std::string_view key) const {
    for (const auto& e : table_.entries)
        if (e.key == key) return true;
    return false;
}

// Nothing is returned both for an unknown key and for an entry whose bytes do not decode.
std::optional<std::string> AssetStore::asset_get(std::string_view key) const {
    for (const auto& e : table_.entries)
        if (e.key == key) return brotli_decode(e.stored);
    return std::nullopt;
}

std::vector<std::string> AssetStore::asset_csp_hashes(std::string_view) const {
    return {table_.script_hashes.begin(), table_.script_hashes.end()};
}

// The path "/docs/" is tried as "/docs", then "/docs/index.html", then "/index.html". An unknown
// file such as "/x.png" therefore also resolves to the main page.
std::optional<std::string> AssetStore::resolve(std::string_view request_path) const {
    std::string path(request_path);
    if (!path.empty() && path.back() == '/') path.pop_back();
    // Catches both an empty request and "/", which the line above has just emptied; it also keeps
    // front() below from being called on an empty string.
    if (path.empty()) path = "/index.html";
    if (path.front() != '/') path.insert(path.begin(), '/');
    if (contains(path)) return path;
    std::string nested = path + "/index.html";
    if (contains(nested)) return nested;
    if (contains("/index.html")) return std::string("/index.html");
    return std::nullopt;
}

std::string_view mime_type_for(std::string_view key) {
    struct Kind {
        std::string_view ext, mime;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
    };
    // The match is case-sensitive and on the ending alone, so "/app.js.map" is application/json.
    // No listed extension is the ending of another, so their order does not matter.
    for (const auto& k : kinds)
        if (key.ends_with(k.ext)) return k.mime;
    return "application/octet-stream";
}

}  // namespace quillmark::shell
