#pragma once
// The self-updater: reads the release manifest over HTTPS, offers a strictly newer version,
// downloads its executable, checks its minisign signature against the build's public key and only
// then puts it in place of the running executable.
//
// Manifest (JSON, at the configured HTTPS endpoint):
//   {"version": "0.3.0", "date": "2026-12-01T09:00:00Z", "notes": "What changed",
//    "downloads": {"linux-x86_64": {"url": "https://…", "signature": "<the .minisig file's
//    text>"}}}
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/updater/replace_file.hpp"

namespace quillmark::shell::updater {

struct Settings {
    std::vector<std::string> endpoints;  // manifest addresses, tried in order; HTTPS only
    std::string pubkey;                  // base64 of a minisign public-key file
    bool require_signed_version = true;  // the trusted comment must state "version:<v>"
};

// The build's updater settings; none when the build was given no public key.
std::optional<Settings> compiled_in_settings();

// This build's key in a manifest's "downloads", such as "linux-x86_64".
std::string platform_target();

struct UpdaterContext {
    Settings settings;
    std::string current_version;
    std::string target = platform_target();
    // The file an install replaces; empty: the running executable, found as the install begins.
    std::filesystem::path executable;
    std::optional<std::filesystem::path>
        ca_file;           // tests trust their own authority; else the system's
    std::stop_token stop;  // once requested, a transfer under way ends with an error
    // Whether an install keeps the executable it replaces (see replace_file): not when the one it
    // replaces is itself an install not yet seen to start, and the one kept before is the one that
    // worked.
    bool keep_previous = true;
};

struct Update {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;  // the release notes
    nlohmann::json raw_json;          // the whole manifest
    std::string download_url;
    std::string signature;  // the .minisig file's text
};

struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<std::uint64_t> content_length;  // Started, when the server announced it
    std::uint64_t chunk_length = 0;               // Progress
};
nlohmann::json to_json(const DownloadEvent& event);

// The offered update, or none when the manifest's version is not strictly newer than the current
// one.
std::optional<Update> read_manifest(const nlohmann::json& manifest,
                                    const std::string& current_version, const std::string& target);

// The same from the manifest's text as fetched; "The update manifest is not valid JSON." when it is
// not one JSON value.
std::optional<Update> read_manifest_text(std::string_view text, const std::string& current_version,
                                         const std::string& target);

// Fetches the manifest; throws quillmark::Error with the reason when it cannot.
std::optional<Update> check_for_update(const UpdaterContext& context);

// Checks the downloaded executable's signature and, only when it holds, replaces the executable;
// answers where the replaced one is kept, when it is (see UpdaterContext::keep_previous).
std::optional<KeptFile> install_update(const UpdaterContext& context, const Update& update,
                                       std::string_view bytes);

// Downloads over HTTPS, reporting progress, then install_update.
std::optional<KeptFile> download_and_install(
    const UpdaterContext& context, const Update& update,
    const std::function<void(const DownloadEvent&)>& on_event);

}  // namespace quillmark::shell::updater
