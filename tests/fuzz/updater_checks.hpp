#pragma once
// What must hold for any manifest and download the updater is given: it installs nothing but a
// release that the build's key signed, announced as the version it was signed for and newer than
// the running one; what it installs is the download itself; and a refused update leaves the
// executable as it was.
//
// An input is the manifest's text, a NUL byte and the downloaded bytes. The rig holds the keys: the
// build's key, an impostor that reuses its key id, and a key of its own id, each made from a fixed
// seed so that the signatures in the seed corpus stay valid.
#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "shell/updater/updater.hpp"
#include "support/temp_folder.hpp"

namespace quillmark::fuzzing {

class UpdaterRig {
  public:
    static constexpr const char* kRunningVersion = "0.2.1";
    static constexpr const char* kTarget = "linux-x86_64";

    enum Signer { kBuildKey, kImpostor, kOtherKey };

    struct Release {
        const char* version;  // the version its trusted comment states; "" for none
        bool newer;           // newer than the running version
        const char* payload;
        const char* trusted_comment;
        bool prehashed;
        Signer signer;
    };

    static constexpr Release kReleases[] = {
        {"0.3.0", true, "quillmark 0.3.0 for linux-x86_64\n",
         "timestamp:1780000000\tfile:quillmark-0.3.0 version:0.3.0", true, kBuildKey},
        {"0.3.1", true, "quillmark 0.3.1, legacy signature\n", "version:0.3.1", false, kBuildKey},
        {"0.1.0", false, "quillmark 0.1.0\n", "quillmark version:0.1.0", true, kBuildKey},
        {"", true, "quillmark 0.4.0 without a signed version\n", "timestamp:1780000000", true,
         kBuildKey},
        {"0.5.0", true, "quillmark 0.5.0 from an impostor\n", "version:0.5.0", true, kImpostor},
        {"0.6.0", true, "quillmark 0.6.0 under another key\n", "version:0.6.0", true, kOtherKey},
    };

    UpdaterRig() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        for (int signer = kBuildKey; signer <= kOtherKey; ++signer) {
            Key& key = keys_[signer];
            std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
            seed.fill(static_cast<unsigned char>(0x51 + signer));
            crypto_sign_seed_keypair(key.public_key.data(), key.secret_key.data(), seed.data());
            key.id.fill(signer == kOtherKey ? 0x0B : 0x0A);
        }
        std::ofstream(executable_, std::ios::binary) << kInstalled;
        context_.settings.pubkey = public_key_file(keys_[kBuildKey]);
        context_.settings.require_signed_version = true;
        context_.current_version = kRunningVersion;
        context_.target = kTarget;
        context_.executable = executable_;
    }

    // The .minisig text of a release, as minisign writes it.
    std::string signature_text(const Release& release) const {
        const Key& key = keys_[release.signer];
        const std::string_view payload = release.payload;
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        std::string_view signed_bytes = payload;
        if (release.prehashed) {
            crypto_generichash(digest.data(), digest.size(),
                               reinterpret_cast<const unsigned char*>(payload.data()),
                               payload.size(), nullptr, 0);
            signed_bytes = {reinterpret_cast<const char*>(digest.data()), digest.size()};
        }
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                             signed_bytes.size(), key.secret_key.data());
        std::string head = release.prehashed ? "ED" : "Ed";
        head.append(key.id.begin(), key.id.end());
        head.append(signature.begin(), signature.end());

        std::string global_input(signature.begin(), signature.end());
        global_input += release.trusted_comment;
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(global_input.data()),
                             global_input.size(), key.secret_key.data());
        return "untrusted comment: signature from minisign secret key\n" + base64(head) +
               "\ntrusted comment: " + release.trusted_comment + "\n" +
               base64(std::string(global.begin(), global.end())) + "\n";
    }

    // A manifest announcing `version` with the release's signature, followed by its payload.
    std::string genuine_input(const Release& release, const std::string& version) const {
        const nlohmann::json manifest = {
            {"version", version},
            {"date", "2026-12-01T09:00:00Z"},
            {"notes", "What changed"},
            {"downloads",
             {{kTarget,
               {{"url", "https://www.example.invalid/quillmark-" + version},
                {"signature", signature_text(release)}}}}}};
        return manifest.dump(2) + '\0' + release.payload;
    }

    // Whether the last input was installed.
    bool installed() const { return installed_; }

    std::string check(std::string_view input) {
        installed_ = false;
        const std::size_t split = input.find('\0');
        const std::string_view manifest = input.substr(0, split);
        const std::string_view download =
            split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

        std::optional<shell::updater::Update> update;
        try {
            update = shell::updater::read_manifest_text(manifest, kRunningVersion, kTarget);
        } catch (const Error&) {
            return "";
        }
        if (!update) return "";
        try {
            shell::updater::install_update(context_, *update, download);
            installed_ = true;
        } catch (const Error&) {
        }

        std::ifstream file(executable_, std::ios::binary);
        const std::string now_there{std::istreambuf_iterator<char>(file), {}};
        if (!installed_)
            return now_there == kInstalled ? "" : "a refused update changed the executable";
        std::ofstream(executable_, std::ios::binary | std::ios::trunc) << kInstalled;
        if (now_there != download) return "what was installed is not the download";
        for (const Release& release : kReleases) {
            if (release.signer == kBuildKey && release.newer && download == release.payload &&
                update->version == release.version)
                return "";
        }
        return "installed a download that the build's key did not sign for version " +
               update->version;
    }

  private:
    struct Key {
        std::array<unsigned char, 8> id{};
        std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
        std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
    };

    static constexpr std::string_view kInstalled = "the running executable\n";

    static std::string base64(const std::string& bytes) {
        std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                         '\0');
        sodium_bin2base64(text.data(), text.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.size() - 1);  // the terminating NUL
        return text;
    }

    // The build setting: base64 of the whole public-key file.
    static std::string public_key_file(const Key& key) {
        std::string line = "Ed";
        line.append(key.id.begin(), key.id.end());
        line.append(key.public_key.begin(), key.public_key.end());
        return base64("untrusted comment: minisign public key\n" + base64(line) + "\n");
    }

    std::array<Key, 3> keys_;
    // Accepted updates are written and renamed here.
    plan::testing::TempFolder folder_;
    std::filesystem::path executable_ = folder_.path() / "quillmark";
    shell::updater::UpdaterContext context_;
    bool installed_ = false;
};

}  // namespace quillmark::fuzzing
