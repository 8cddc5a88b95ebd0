/*
 * Turns a release manifest into an offered update, and an offered update into an installed
 * executable. A check fetches the manifest from the first endpoint that gives a usable answer and
 * yields an update only for a higher version. Installing downloads the bytes into memory, verifies
 * their signature, compares the version named in the signed comment with the announced one, and
 * only then hands them to the file replacement. The two halves share nothing but the context and
 * the update passed in, and failures surface as exceptions.
 */
#include "shell/updater/updater.hpp"

#include "common/curl_handles.hpp"
#include "common/error.hpp"
#include "common/json_optional.hpp"
#include "common/json_reader.hpp"
#include "common/running_executable.hpp"
#include "shell/updater/https_fetch.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/replace_file.hpp"
#include "shell/updater/version.hpp"

namespace quillmark::shell::updater {
namespace {

// The second argument names the version's origin, so the error tells a bad manifest from a bad
// build version.
Version version_or_fail(const std::string& text, const std::string& whose) {
    const auto version = parse_version(text);
    if (!version) throw Error(whose + " \"" + text + "\" is not a semantic version.");
    return *version;
}

// A missing member and one of another type both count as absent, so a numeric "date" is dropped
// rather than refused.
std::optional<std::string> text_member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An address that cannot be parsed counts as not HTTPS.
bool is_https(const std::string& address) {
    const auto url = curl::parse_url(address);
    return url && url->scheme == "https";
}

}  // namespace

std::optional<Settings> compiled_in_settings() {
    const std::string pubkey = QUILLMARK_UPDATER_PUBKEY;
    if (pubkey.empty()) return std::nullopt;
    return Settings{{QUILLMARK_UPDATER_ENDPOINT}, pubkey, true};
}

std::string platform_target() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

nlohmann::json to_json(const DownloadEvent& event) {
    switch (event.kind) {
        case DownloadEvent::Kind::Started:
            // The length is null when the server announced none.
            return {{"event", "started"}, {"contentLength", or_null(event.content_length)}};
        case DownloadEvent::Kind::Progress:
            return {{"event", "progress"}, {"chunkLength", event.chunk_length}};
        case DownloadEvent::Kind::Finished:
            break;
    }
    return {{"event", "finished"}};
}

std::optional<Update> read_manifest(const nlohmann::json& manifest,
                                    const std::string& current_version, const std::string& target) {
    if (!manifest.is_object()) throw Error("The update manifest is not a JSON object.");
    const auto version = text_member(manifest, "version");
    if (!version) throw Error("The update manifest has no version.");
    // Equal versions compare as 0 and are not offered either: 0.3.0 against 0.3.0 ends here, 0.3.1
    // against 0.3.0 goes on. As this comes before the download lookup, a manifest without an entry
    // for this platform is an error only when its version is newer.
    if (compare_versions(version_or_fail(*version, "The update manifest's version"),
                         version_or_fail(current_version, "This build's version")) <= 0)
        return std::nullopt;

    const auto downloads = manifest.find("downloads");
    const nlohmann::json* download = nullptr;
    // The pointer refers into the manifest and is used only while that is in scope. Checking for
    // the key first keeps at() from throwing the JSON library's own exception.
    if (downloads != manifest.end() && downloads->is_object() && downloads->contains(target))
        download = &downloads->at(target);
    const auto url =
        download && download->is_object() ? text_member(*download, "url") : std::nullopt;
    const auto signature =
        download && download->is_object() ? text_member(*download, "signature") : std::nullopt;
    // A download without a signature is refused here, before anything is fetched from its address.
    if (!url || !signature) throw Error("The update manifest has no download for " + target + ".");

    return Update{current_version,
                  *version,
                  text_member(manifest, "date"),
                  text_member(manifest, "notes"),
                  manifest,
                  *url,
                  *signature};
}

std::optional<Update> read_manifest_text(std::string_view text, const std::string& current_version,
                                         const std::string& target) {
    // The strict reader caps nesting: a manifest nested thousands deep is refused instead of
    // overflowing the stack while it is read, copied or written for the page.
    nlohmann::json manifest;
    // Rethrown as Error, bad JSON counts as this endpoint's failure, and check_for_update can go
    // on to the next one.
    try {
        manifest = read_json(text);
    } catch (const JsonSyntaxError&) {
        throw Error("The update manifest is not valid JSON.");
    }
    return read_manifest(manifest, current_version, target);
}

std::optional<Update> check_for_update(const UpdaterContext& context) {
    const auto& endpoints = context.settings.endpoints;
    if (endpoints.empty()) throw Error("No update endpoint is configured.");
    // All addresses are checked before the first request, so one that is not HTTPS refuses the
    // check even if an earlier endpoint would have answered.
    for (const auto& endpoint : endpoints)
        if (!is_https(endpoint))
            throw Error("The configured updater endpoint must use a secure protocol like `https`.");

    // The loop ends only by return or throw, and the check for an empty list above makes the first
    // index valid. With two endpoints, a failure at index 0 moves on, as 0 + 1 is not 2; one at
    // index 1 is rethrown. An answer of "nothing newer" is a success and ends the search too.
    for (std::size_t i = 0;; ++i) {
        try {
            const std::string text = https_get(endpoints[i], "Could not fetch the update manifest",
                                               context.ca_file, {}, context.stop);
            return read_manifest_text(text, context.current_version, context.target);
        } catch (const Error&) {
            // The last endpoint's failure is the answer; a stopped check tries no other.
            if (i + 1 == endpoints.size() || context.stop.stop_requested()) throw;
        }
    }
}

std::optional<KeptFile> install_update(const UpdaterContext& context, const Update& update,
                                       std::string_view bytes) {
    const auto key = read_public_key(context.settings.pubkey);
    if (!key) throw Error("The updater's public key could not be read.");
    const auto signature = read_signature(update.signature);
    if (!signature) throw Error("The update signature could not be read.");
    // This throws on a mismatch, so nothing below runs for bytes or a trusted comment that the key
    // did not sign.
    verify_signature(bytes, *signature, *key);

    // Read only after the verification, which also covers the trusted comment. The signature over
    // the bytes does not say which release they are; this word does.
    const auto signed_for = signed_version(signature->trusted_comment);
    if (!signed_for && context.settings.require_signed_version)
        throw Error(
            "The update signature does not specify the version it was signed for, which "
            "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
            "`requireSignedVersion`.");
    // A stated version must match even where stating one is not required. The texts are compared
    // exactly, so "1.2.0+a" and "1.2.0" differ here although they rank level.
    if (signed_for && *signed_for != update.version)
        throw Error("The update was signed for version " + *signed_for +
                    " but the update endpoint announced version " + update.version +
                    ". The endpoint response may have been tampered with to force installing a "
                    "different release.");

    // Only ever the executable's own name: one that cannot be told installs nothing.
    const std::filesystem::path target =
        context.executable.empty() ? running_executable() : context.executable;
    return replace_file(target, bytes, context.keep_previous);
}

std::optional<KeptFile> download_and_install(
    const UpdaterContext& context, const Update& update,
    const std::function<void(const DownloadEvent&)>& on_event) {
    // The address comes from the manifest, and read_manifest takes it as it stands.
    if (!is_https(update.download_url))
        throw Error("The update download must use a secure protocol like `https`.");
    // Calling an empty std::function would throw, so a caller may pass none.
    auto emit = [&](DownloadEvent event) {
        if (on_event) on_event(event);
    };
    FetchProgress progress;
    progress.on_start = [&](std::optional<std::uint64_t> length) {
        emit({DownloadEvent::Kind::Started, length, 0});
    };
    progress.on_chunk = [&](std::size_t length) {
        emit({DownloadEvent::Kind::Progress, std::nullopt, length});
    };
    const std::string bytes = https_get(update.download_url, "Could not download the update",
                                        context.ca_file, progress, context.stop);
    // Finished marks the end of the transfer, not of the install: the signature check and the
    // replacement can still fail after it. A failed download throws before reaching it.
    emit({DownloadEvent::Kind::Finished, std::nullopt, 0});
    return install_update(context, update, bytes);
}

}  // namespace quillmark::shell::updater
