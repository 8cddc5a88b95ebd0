/*
 * Parses minisign keys and signatures and checks downloaded data against them with libsodium. The
 * two readers turn text into fixed-size fields and answer malformed input with nullopt, whereas a
 * failed check throws. verify_signature takes what both readers produced and makes two checks, one
 * over the data and one over the trusted comment. signed_version reads any text it is given, so
 * its answer is only backed by the key once verify_signature has accepted the signature holding
 * that comment.
 */
#include "shell/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/error.hpp"

namespace quillmark::shell::updater {
namespace {

// The static runs sodium_init once, even with several threads arriving together, and keeps the
// result, so after a failure each later call throws too. An already initialised library answers 1,
// which also counts as ready.
void init_sodium_once() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw Error("The update signature cannot be checked: libsodium did not start.");
}

// Exactly `size` bytes from standard base64, or none.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text, std::size_t size) {
    // The spare byte lets text that decodes to one byte too many fit, for the length test to
    // reject; anything longer makes the decoder fail.
    std::vector<unsigned char> bytes(size + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character it cannot use without reporting
    // failure, so comparing `end` is what rejects trailing text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size)
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line, but
// blank lines between others are kept: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The caller must have N readable bytes at `from`; the exact sizes demanded of decode_base64
// ensure that.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& target, const unsigned char* from) {
    std::copy(from, from + N, target.begin());
}

}  // namespace

// The key file is wrapped in base64 as a whole, and its second line is base64 again, so decoding
// happens twice. Decoded bytes never outnumber the encoded characters, so a buffer of the input's
// size is enough.
std::optional<PublicKey> read_public_key(std::string_view encoded_file) {
    init_sodium_once();
    // The file itself is at most a few hundred bytes; decode it without a fixed size.
    std::vector<unsigned char> file(encoded_file.size());
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(file.data(), file.size(), encoded_file.data(), encoded_file.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != encoded_file.data() + encoded_file.size())
        return std::nullopt;
    const std::string text(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    const auto lines = lines_of(text);
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) return std::nullopt;
    // 42 bytes are 2 for the algorithm letters, 8 for the key id from offset 2 and 32 for the key
    // from offset 10.
    const auto key = decode_base64(lines[1], 42);
    if (!key || (*key)[0] != 'E' || (*key)[1] != 'd') return std::nullopt;
    PublicKey result;
    copy_into(result.key_id, key->data() + 2);
    copy_into(result.key, key->data() + 10);
    return result;
}

std::optional<Signature> read_signature(std::string_view text) {
    init_sodium_once();
    constexpr std::string_view kTrusted = "trusted comment: ";
    const auto lines = lines_of(text);
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(kTrusted))
        return std::nullopt;
    // 74 bytes are 2 letters, 8 of key id and 64 of signature.
    const auto head = decode_base64(lines[1], 74);
    const auto global = decode_base64(lines[3], 64);
    if (!head || !global || (*head)[0] != 'E' || ((*head)[1] != 'd' && (*head)[1] != 'D'))
        return std::nullopt;
    Signature result;
    result.prehashed = (*head)[1] == 'D';
    copy_into(result.key_id, head->data() + 2);
    copy_into(result.signature, head->data() + 10);
    // Kept without its prefix, because the global signature covers only the text after it.
    result.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    copy_into(result.global_signature, global->data());
    return result;
}

void verify_signature(std::string_view data, const Signature& signature, const PublicKey& key) {
    init_sodium_once();
    if (signature.key_id != key.key_id)
        throw Error("The update was signed with another key than the one this build trusts.");

    // Must outlive the branch below, since `bytes` may point into it when the signature is
    // checked.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t length = data.size();
    if (signature.prehashed) {
        crypto_generichash(digest.data(), digest.size(), bytes, length, nullptr, 0);
        bytes = digest.data();
        length = digest.size();
    }
    if (crypto_sign_verify_detached(signature.signature.data(), bytes, length, key.key.data()) != 0)
        throw Error("The update's signature does not match the downloaded file.");

    // The global signature covers the 64 signature bytes followed by the comment, so a comment
    // taken from another signature fails here.
    std::string signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), key.key.data()) != 0)
        throw Error("The update signature's trusted comment does not match its signature.");
}

// The first word with text after "version:" wins, and a bare "version:" is passed over. In
// "timestamp:1 version:2.0" the second word starts at 12, no blank follows, and `end` is clamped
// from npos to 23, giving "2.0".
std::optional<std::string> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view kWord = "version:";
    std::size_t at = 0;
    while (at < trusted_comment.size()) {
        const std::size_t start = trusted_comment.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const std::size_t end =
            std::min(trusted_comment.find_first_of(" \t", start), trusted_comment.size());
        const std::string_view word = trusted_comment.substr(start, end - start);
        if (word.starts_with(kWord) && word.size() > kWord.size())
            return std::string(word.substr(kWord.size()));
        at = end;
    }
    return std::nullopt;
}

}  // namespace quillmark::shell::updater
