/*
 * Tests the updater from version ranking up to a full update over loopback HTTPS. The early tests
 * feed versions, manifests and addresses straight to the functions that judge them, and one stops
 * a transfer against a server that stays silent. The signature tests share key pairs made once,
 * while each starts with a fresh old build; they sign a new build, pass it to the installer and
 * then inspect the executable and its folder. Refusals are compared by their exact message, and a
 * refused install must also leave the old build in place.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "shell/updater/updater.hpp"
#include "shell/updater/version.hpp"
#include "support/call_beside.hpp"
#include "support/error_text.hpp"
#include "test_tools.hpp"

namespace quillmark::shell::updater {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HttpsServer;
using testing::KeyPair;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

using quillmark::testing::CallBeside;
using quillmark::testing::error_of;

// The two builds differ only in the version they print, and the tests tell them apart by their
// text. Each is 21 bytes long: 10 for the first line and 11 for the second.
const std::string kOldBuild = "#!/bin/sh\necho 0.2.1\n";
const std::string kNewBuild = "#!/bin/sh\necho 0.3.0\n";

TEST(UpdaterVersion, OnlyAStrictlyNewerVersionRanksAbove) {
    // The number is the expected result for the first version against the second: 1 above, 0 equal
    // in rank, -1 below.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"0.2.2", "0.2.1", 1},
        {"0.2.1", "0.2.1", 0},
        {"0.2.0", "0.2.1", -1},
        {"0.10.0", "0.9.9", 1},  // numbers, not text
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-beta", -1},
        {"1.0.0-2", "1.0.0-10", -1},
        {"1.0.0-10", "1.0.0-rc", -1},  // numeric identifiers rank below words
        {"1.0.0+build.5", "1.0.0", 0},
    };
    // Both texts must parse, since the results are dereferenced unchecked; a version added to the
    // table has to be a valid one.
    for (const auto& [a, b, order] : cases)
        EXPECT_EQ(compare_versions(*parse_version(a), *parse_version(b)), order) << a << " " << b;
    // Each entry breaks one rule of the format, such as a missing or extra number, a leading zero,
    // a prefix, or an empty part after a dash, plus or dot.
    for (const char* bad : {"", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.x",
                            "1.0.0+", "1..0"})
        EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST(UpdaterManifest, OffersOnlyANewerVersionWithADownloadForThisPlatform) {
    // Builds a manifest that is complete but for one thing: it offers a single platform,
    // linux-x86_64. The refusals further down rely on that by asking for another one.
    auto manifest = [](const char* version) {
        return json{
            {"version", version},
            {"notes", "Faster reports\nand a fix"},
            {"date", "2026-12-01T09:00:00Z"},
            {"downloads", {{"linux-x86_64", {{"url", "https://x.test/q"}, {"signature", "sig"}}}}}};
    };
    // The last two are the subtle ones: a pre-release ranks below its own release, and build
    // metadata does not count, so 0.2.1+rebuild equals 0.2.1. Having nothing to offer is an empty
    // result, not an error.
    for (const char* version : {"0.2.1", "0.2.0", "0.1.9", "0.2.1-rc.1", "0.2.1+rebuild"})
        EXPECT_FALSE(read_manifest(manifest(version), "0.2.1", "linux-x86_64")) << version;

    // As text 0.10.0 would sort before 0.2.1; as numbers 10 is above 2, so it is offered.
    const auto update = read_manifest(manifest("0.10.0"), "0.2.1", "linux-x86_64");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, "0.10.0");
    EXPECT_EQ(update->current_version, "0.2.1");
    EXPECT_EQ(update->body, "Faster reports\nand a fix");
    EXPECT_EQ(update->date, "2026-12-01T09:00:00Z");
    EXPECT_EQ(update->download_url, "https://x.test/q");
    EXPECT_EQ(update->signature, "sig");
    EXPECT_EQ(update->raw_json, manifest("0.10.0"));

    // All four are read for linux-aarch64. The first is newer and well formed and fails only for
    // want of that platform. The second has no downloads either, yet the complaint is about its
    // version, so the version is judged before the downloads.
    const std::pair<json, std::string> refused[] = {
        {manifest("0.3.0"), "The update manifest has no download for linux-aarch64."},
        {json{{"version", "0.3"}},
         "The update manifest's version \"0.3\" is not a semantic version."},
        {json{{"notes", "x"}}, "The update manifest has no version."},
        {json::array(), "The update manifest is not a JSON object."},
    };
    for (const auto& [document, error] : refused)
        EXPECT_EQ(error_of([&] { read_manifest(document, "0.2.1", "linux-aarch64"); }), error);
}

TEST(UpdaterManifest, TextThatIsNotOneJsonValueIsRefused) {
    // Nested 100,000 deep, the manifest used to overflow the stack of the checking thread.
    const std::string deep = R"({"version": "9.0.0", "extra": )" + std::string(100'000, '[') +
                             std::string(100'000, ']') + "}";
    // The deep text has balanced brackets, so only its nesting can get it refused; the second
    // lacks its closing brace, and the third is a web page in place of a manifest. All three give
    // the same message.
    for (const std::string& text :
         {deep, std::string("{\"version\": \"9.0.0\""), std::string("<html>Not found</html>")})
        EXPECT_EQ(error_of([&] { read_manifest_text(text, "0.2.1", "linux-x86_64"); }),
                  "The update manifest is not valid JSON.");
    // Spaces around the value are allowed. The version equals the current one, so the result is
    // empty rather than an error.
    EXPECT_EQ(read_manifest_text(R"( {"version": "0.2.1"} )", "0.2.1", "linux-x86_64"),
              std::nullopt);
}

TEST(UpdaterEndpoint, OnlyHttpsAddressesAreUsed) {
    UpdaterContext context;
    context.current_version = "0.2.1";
    // The last address has no scheme at all and is refused like the wrong ones, not completed to
    // https.
    for (const char* endpoint : {"http://127.0.0.1:9/latest.json", "ftp://127.0.0.1/latest.json",
                                 "127.0.0.1/latest.json"}) {
        context.settings.endpoints = {endpoint};
        EXPECT_EQ(error_of([&] { check_for_update(context); }),
                  "The configured updater endpoint must use a secure protocol like `https`.")
            << endpoint;
    }
    // The download address comes from the manifest, not from the settings, so it needs a check of
    // its own with its own message.
    Update update;
    update.download_url = "http://127.0.0.1:9/quillmark";
    EXPECT_EQ(error_of([&] { download_and_install(context, update, {}); }),
              "The update download must use a secure protocol like `https`.");
}

// A loopback port that takes connections and never says a word: a check against it waits for the
// server's greeting until its time-outs, unless it is stopped.
class SilentServer {
  public:
    // Listening is enough for clients to connect: the kernel completes the TCP handshake and
    // queues the connection without any accept. Port 0 lets the kernel choose, and getsockname
    // then tells which port it was.
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the silent server could not listen");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    // Whether a client has connected (the connection waits in the backlog, never accepted).
    bool has_client() const {
        // A listening socket polls as readable once a connection waits to be accepted. The
        // time-out of 0 makes this a mere look, so it can be called repeatedly while waiting.
        pollfd pending{fd_, POLLIN, 0};
        return poll(&pending, 1, 0) == 1;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Stopping is how the application ends a check or a download when its window closes: the transfer
// ends at once instead of after its time-outs.
TEST(UpdaterStop, AStoppedTransferEndsWithItsOwnError) {
    // Declared before the check, so the server is destroyed after it and the port stays open as
    // long as the check may use it.
    SilentServer server;
    std::stop_source stop;
    UpdaterContext context;
    context.current_version = "0.2.1";
    context.settings.endpoints = {server.url("latest.json")};
    context.stop = stop.get_token();
    CallBeside check([&] { check_for_update(context); });
    // The stop has to hit a transfer under way. Requested before the client connected, it would
    // only test the already-stopped case that follows.
    if (!check.wait_until([&] { return server.has_client(); }))
        FAIL() << "the check ended before it reached the server: " << check.finish();
    stop.request_stop();
    EXPECT_EQ(check.finish(), "Could not fetch the update manifest: the transfer was stopped.");

    // Already stopped: nothing is fetched.
    Update update;
    // The same context still holds the stopped token. The address is the silent server's, so a
    // download that did begin would hang there instead of failing at once.
    update.download_url = server.url("quillmark");
    EXPECT_EQ(error_of([&] { download_and_install(context, update, {}); }),
              "Could not download the update: the transfer was stopped.");
}

// Keys and a signed new build, made once with minisign.
class UpdaterSignature : public ::testing::Test {
  protected:
    // Run once for the whole suite, so the key pairs are shared by its tests. The secret keys stay
    // files in keys_, which therefore has to last until the last test has signed.
    static void SetUpTestSuite() {
        keys_ = new TempDir;
        trusted_ = new KeyPair(testing::make_key_pair(keys_->path(), "trusted"));
        other_ = new KeyPair(testing::make_key_pair(keys_->path(), "other"));
    }
    static void TearDownTestSuite() {
        delete trusted_;
        delete other_;
        delete keys_;
    }

    // Also called directly by the loop over cases, so it has to undo an earlier install: it
    // removes the kept build, which is no error when there is none, and writes the executable, the
    // release and the settings anew.
    void SetUp() override {
        fs::remove(kept_name(executable()));
        write_file(executable(), kOldBuild);
        fs::permissions(executable(), fs::perms(0755));
        write_file(release(), kNewBuild);
        context_.settings = {{"https://127.0.0.1/latest.json"}, trusted_->pubkey, true};
        context_.current_version = "0.2.1";
        context_.executable = executable();
    }

    // The executable and the release live in separate folders, because expect_executable counts
    // what lies beside the executable. The release's folder also collects the .minisig files and
    // manifests.
    fs::path executable() const { return folder_.path() / "quillmark"; }
    fs::path release() const { return work_.path() / "quillmark-0.3.0"; }
    Update update_signed(const std::string& signature) const {
        Update update;
        update.current_version = "0.2.1";
        update.version = "0.3.0";
        update.signature = signature;
        return update;
    }
    // The executable holds `contents`; beside it is only the old build, kept once a new one was
    // installed: nothing half-written was left.
    void expect_executable(const std::string& contents) const {
        // Anything other than the old build counts as installed. The folder then holds two
        // entries, the executable and the kept old build; otherwise it holds the executable alone.
        const bool installed = contents != kOldBuild;
        EXPECT_EQ(read_file(executable()), contents);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()),
                  installed ? 2 : 1);
        if (installed) {
            EXPECT_EQ(read_file(kept_name(executable())), kOldBuild);
        }
        // The new file must have taken over the mode SetUp gave the old one.
        EXPECT_EQ(fs::status(executable()).permissions() & fs::perms::all, fs::perms(0755));
    }

    static TempDir* keys_;
    static KeyPair* trusted_;
    static KeyPair* other_;
    TempDir folder_;
    TempDir work_;
    UpdaterContext context_;
};
TempDir* UpdaterSignature::keys_ = nullptr;
KeyPair* UpdaterSignature::trusted_ = nullptr;
KeyPair* UpdaterSignature::other_ = nullptr;

TEST_F(UpdaterSignature, InstallsOnlyWhatTheTrustedKeySignedForTheAnnouncedVersion) {
    const std::string missing_version =
        "The update signature does not specify the version it was signed for, which "
        "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
        "`requireSignedVersion`.";
    // The defaults describe an update that installs, so each case names only what it changes.
    // Designated initializers must follow the order of these fields.
    struct Case {
        const char* name;
        bool other_key = false;
        std::string trusted_comment = "quillmark version:0.3.0";
        bool legacy = false;
        std::string tamper = "";        // appended to the file after signing
        std::string comment_edit = "";  // replaces the trusted comment after signing
        bool require_version = true;
        std::string error = "";  // empty: installed
    };
    // Without a comment of ours minisign writes one that names no version, which is refused only
    // when a signed version is required. A version that is signed has to match the announced one
    // even when none is required, as the last case shows.
    const Case cases[] = {
        {.name = "prehashed"},
        {.name = "legacy", .legacy = true},
        {.name = "version among other words",
         .trusted_comment = "timestamp:1797260893\tfile:quillmark\tversion:0.3.0"},
        {.name = "tampered file",
         .tamper = "rm -rf ~\n",
         .error = "The update's signature does not match the downloaded file."},
        {.name = "tampered legacy file",
         .legacy = true,
         .tamper = "x",
         .error = "The update's signature does not match the downloaded file."},
        {.name = "another key",
         .other_key = true,
         .error = "The update was signed with another key than the one this build trusts."},
        {.name = "trusted comment altered",
         .comment_edit = "quillmark version:0.3.0 ",
         .error = "The update signature's trusted comment does not match its signature."},
        {.name = "no signed version", .trusted_comment = "", .error = missing_version},
        {.name = "no signed version, not required",
         .trusted_comment = "",
         .require_version = false},
        {.name = "other signed version",
         .trusted_comment = "quillmark version:0.3.1",
         .error = "The update was signed for version 0.3.1 but the update endpoint announced "
                  "version 0.3.0. The endpoint response may have been tampered with to force "
                  "installing a different release."},
        {.name = "other signed version, not required",
         .trusted_comment = "version:0.2.9",
         .require_version = false,
         .error = "The update was signed for version 0.2.9 but the update endpoint announced "
                  "version 0.3.0. The endpoint response may have been tampered with to force "
                  "installing a different release."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The file is signed as it stands. Tampering is added only to the bytes given to
        // install_update, so the signature still covers the untouched build.
        std::string signature = testing::sign(release(), c.other_key ? *other_ : *trusted_,
                                              c.trusted_comment, c.legacy);
        if (!c.comment_edit.empty()) {
            // The leading newline keeps the search from matching inside "untrusted comment: " on
            // the first line. The searched text is 18 characters long, newline included, so start
            // is the first character of the comment, which is replaced up to the end of its line.
            // The altered comment differs by one trailing space and still names version 0.3.0, so
            // only the signature over the comment can give it away.
            const auto start = signature.find("\ntrusted comment: ") + 18;
            signature.replace(start, signature.find('\n', start) - start, c.comment_edit);
        }
        // Set after SetUp, which writes the settings anew.
        context_.settings.require_signed_version = c.require_version;
        EXPECT_EQ(error_of([&] {
                      install_update(context_, update_signed(signature), kNewBuild + c.tamper);
                  }),
                  c.error.empty() ? "(no error)" : c.error);
        // A case that installs leaves exactly the bytes it was given; a refused one leaves the old
        // build with nothing beside it.
        expect_executable(c.error.empty() ? kNewBuild + c.tamper : kOldBuild);
    }
}

TEST_F(UpdaterSignature, UnreadableKeyOrSignatureIsRefused) {
    const std::string good = testing::sign(release(), *trusted_, "version:0.3.0");
    // The last entry has all four lines, but its base64 texts hold at most 3 bytes each, where an
    // Ed25519 signature alone takes 64.
    const std::pair<std::string, std::string> signatures[] = {
        {"", "The update signature could not be read."},
        {good.substr(0, good.find("trusted comment")), "The update signature could not be read."},
        {"untrusted comment: x\nRWQ=\ntrusted comment: version:0.3.0\nAAAA\n",
         "The update signature could not be read."},
    };
    for (const auto& [signature, error] : signatures)
        EXPECT_EQ(error_of([&] { install_update(context_, update_signed(signature), kNewBuild); }),
                  error);
    // Now the signature is a good one, so the key is all that can be refused.
    context_.settings.pubkey = "not base64!";
    EXPECT_EQ(error_of([&] { install_update(context_, update_signed(good), kNewBuild); }),
              "The updater's public key could not be read.");
    // Nothing is reset between the attempts above, so this one check covers them all.
    expect_executable(kOldBuild);
}

// The whole road over loopback HTTPS: manifest, download, signature, replacement.
TEST_F(UpdaterSignature, ChecksDownloadsAndInstallsOverHttps) {
    const std::string signature = testing::sign(release(), *trusted_, "quillmark version:0.3.0");
    // Serves the folder that holds the release and, once published, the manifests; a file's name
    // there is its path in the address.
    HttpsServer server(work_.path());
    // Writes a manifest offering the signed release under the context's own target, so that the
    // test does not depend on the platform it runs on.
    auto publish = [&](const char* file, const char* version) {
        write_file(work_.path() / file,
                   json{{"version", version},
                        {"notes", "Faster reports"},
                        {"date", "2026-12-01T09:00:00Z"},
                        {"downloads",
                         {{context_.target,
                           {{"url", server.url("quillmark-0.3.0")}, {"signature", signature}}}}}}
                       .dump());
    };
    publish("latest.json", "0.3.0");
    publish("same.json", "0.2.1");
    // Needed before the first check: the server's certificate comes from a test authority that
    // only this file vouches for.
    context_.ca_file = server.ca_file();

    // The current version is 0.2.1 too, so the manifest is fetched and read but offers nothing.
    context_.settings.endpoints = {server.url("same.json")};
    EXPECT_FALSE(check_for_update(context_));

    context_.settings.endpoints = {server.url("latest.json")};
    const auto update = check_for_update(context_);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, "0.3.0");
    EXPECT_EQ(update->body, "Faster reports");

    std::vector<DownloadEvent> events;
    download_and_install(context_, *update, [&](const DownloadEvent& e) { events.push_back(e); });
    expect_executable(kNewBuild);
    // At least a start, one piece of progress and the finish. Asserted, because front and back
    // need a list that is not empty.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    // The number of pieces is left open; only their lengths must add up to the 21 bytes of the
    // build.
    std::uint64_t received = 0;
    for (const auto& e : events)
        if (e.kind == DownloadEvent::Kind::Progress) received += e.chunk_length;
    EXPECT_EQ(received, kNewBuild.size());

    // The system's store does not know the test authority: the server is not trusted.
    context_.ca_file.reset();
    // Only the start of the message is compared, since the rest is the TLS library's own account
    // of the problem.
    EXPECT_TRUE(error_of([&] {
                    check_for_update(context_);
                }).starts_with("Could not fetch the update manifest: SSL certificate problem"));
}

}  // namespace
}  // namespace quillmark::shell::updater
