/*
 * Turns a script's exact bytes into a quoted Content-Security-Policy hash source: SHA-256, then
 * base64.
 */
#include <glib.h>

#include <string>
#include <string_view>

#include "shell/assets.hpp"

namespace quillmark::shell {

std::string csp_hash(std::string_view script) {
    guint8 digest[32];
    // Goes in as the room in digest and comes back as the bytes written, 32 for SHA-256.
    gsize length = sizeof digest;
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(script.data()),
                      static_cast<gssize>(script.size()));
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, length);
    std::string out = "'sha256-" + std::string(b64) + "'";
    g_free(b64);
    return out;
}

}  // namespace quillmark::shell
