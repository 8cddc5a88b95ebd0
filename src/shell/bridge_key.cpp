#include "shell/bridge_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace quillmark::shell {

std::string make_bridge_key() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("no random source for the bridge key");
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key;
    for (const std::uint8_t b : bytes) {
        key += kDigits[b >> 4];
        key += kDigits[b & 15];
    }
    return key;
}

std::optional<std::string_view> strip_bridge_key(std::string_view message, std::string_view key) {
    if (key.empty() || message.size() < key.size()) return std::nullopt;
    // Every byte is compared, so the time taken tells nothing of how much of a guess was right.
    unsigned char differs = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        differs |= static_cast<unsigned char>(message[i] ^ key[i]);
    if (differs != 0) return std::nullopt;
    return message.substr(key.size());
}

std::string host_script(std::string_view key) {
    // Everything the post path uses is taken before any page script runs, so page code that
    // replaces the handler's postMessage, Reflect.apply or String later never sees the key; the
    // function's own source text does not hold it either.
    return R"JS((() => {
  const handler = window.webkit.messageHandlers.quillmark;
  const send = handler.postMessage;
  const apply = Reflect.apply;
  const toText = String;
  const key = ")JS" +
           std::string(key) + R"JS(";
  const post = (text) => { apply(send, handler, [key + toText(text)]); };
  Object.defineProperty(window, "__QUILLMARK_HOST__", {
    value: Object.freeze({ post }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";
}

}  // namespace quillmark::shell
