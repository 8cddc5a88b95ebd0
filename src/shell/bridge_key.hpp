#pragma once
// The bridge's key: made anew at each start and known only to the host script, which is injected
// into the app's own top-level document alone. Every message the host object posts begins with it,
// so a message from any other frame, which has the raw message handler but not the script, is told
// apart and refused.
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::shell {

// 64 hexadecimal digits from the kernel's random source; throws std::runtime_error when there is
// none.
std::string make_bridge_key();

// The message without its key, or nothing when it does not begin with exactly this key.
std::optional<std::string_view> strip_bridge_key(std::string_view message, std::string_view key);

// The document-start script that defines window.__QUILLMARK_HOST__ with the key inside.
std::string host_script(std::string_view key);

}  // namespace quillmark::shell
