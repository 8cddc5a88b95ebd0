#pragma once
// Temporary folders, files and the command-line tools (minisign, openssl) the updater's tests use.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace quillmark::shell::updater::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& contents);

// Runs a shell command line, failing the test when it does not exit with 0; returns its output.
std::string run(const std::string& command);

// A passwordless minisign key pair in `folder`; returns the build's form of its public key.
struct KeyPair {
    std::filesystem::path secret;
    std::string pubkey;  // base64 of the public-key file
};
KeyPair make_key_pair(const std::filesystem::path& folder, const std::string& name);

// The .minisig text for `file`; without a trusted comment minisign writes its own (no version).
std::string sign(const std::filesystem::path& file, const KeyPair& key,
                 const std::string& trusted_comment, bool legacy = false);

// `openssl s_server -WWW` serving `folder` on a loopback port, with a certificate for 127.0.0.1
// issued by a test authority (written to ca_file()).
class HttpsServer {
  public:
    explicit HttpsServer(const std::filesystem::path& folder);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;
    std::string url(const std::string& path) const;
    std::filesystem::path ca_file() const { return keys_.path() / "ca.pem"; }

  private:
    void stop();

    TempDir keys_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace quillmark::shell::updater::testing
