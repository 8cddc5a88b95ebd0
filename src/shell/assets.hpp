#pragma once
// The page's files carried inside the executable, brotli-compressed, with exact-key lookup and the
// serving rule of the app origin.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::shell {

struct AssetEntry {
    std::string_view key;                  // absolute path in the built page, "/index.html"
    std::span<const std::uint8_t> stored;  // brotli-compressed bytes
};

// Filled by the build (page_layout.hpp gives both orders): the table, and the scripts' CSP source
// expressions, the page's main script first. There are no extra hashes per HTML page.
struct AssetTable {
    std::span<const AssetEntry> entries;
    std::span<const std::string_view> script_hashes;
};

// Decodes brotli data through fixed 4096-byte buffers; nothing when the data does not decode.
std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stored);

class AssetStore {
  public:
    explicit AssetStore(const AssetTable& table) : table_(table) {}

    // The decoded bytes of the entry with exactly this key.
    std::optional<std::string> asset_get(std::string_view key) const;
    // Every entry in table order, with its stored bytes.
    std::span<const AssetEntry> asset_iter() const { return table_.entries; }
    // The page's own extra hashes (there are none) followed by the script hashes.
    std::vector<std::string> asset_csp_hashes(std::string_view page_path) const;

    // The key that answers a request path of the app origin: the path without one trailing "/",
    // else that path + "/index.html", else "/index.html". Nothing only when even the shell is
    // absent.
    std::optional<std::string> resolve(std::string_view request_path) const;

  private:
    bool contains(std::string_view key) const;
    const AssetTable& table_;
};

// The content type the origin answers a key with.
std::string_view mime_type_for(std::string_view key);

// The CSP source expression of a script: "'sha256-" + base64(SHA-256) + "'".
std::string csp_hash(std::string_view script);

}  // namespace quillmark::shell
