#pragma once
// Reading and checking minisign keys and signatures: Ed25519 over the file ("Ed") or over its
// BLAKE2b-512 digest ("ED"), with a global signature over the trusted comment.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::shell::updater {

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    bool prehashed = false;
    KeyId key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

// The build's key: the base64 form of a whole public-key file (its comment line and its key line).
std::optional<PublicKey> read_public_key(std::string_view encoded_file);

// The text of a ".minisig" file.
std::optional<Signature> read_signature(std::string_view text);

// Throws quillmark::Error when the signature was made by another key, does not match `data`, or its
// trusted comment was altered.
void verify_signature(std::string_view data, const Signature& signature, const PublicKey& key);

// The version that a trusted comment states with a "version:<v>" word, if any.
std::optional<std::string> signed_version(std::string_view trusted_comment);

}  // namespace quillmark::shell::updater
