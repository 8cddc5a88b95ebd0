/*
 * Backs the updater's tests with files on disk, signatures made by the minisign program and a
 * local HTTPS server. Every external tool except the server itself goes through run(), which turns
 * a failing command into an exception. A key pair made in a folder is handed to sign(), which
 * returns the signature text. The server first issues its own certificates, then picks a port,
 * forks, and lets its constructor return only once that port accepts connections.
 */
#include "test_tools.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace quillmark::shell::updater::testing {
namespace {

// Address and port go in network byte order; port 0 asks the kernel to choose one.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A loopback port that nothing listens on right now.
int free_port() {
    // Binding to port 0 makes the kernel pick the port, and getsockname reads it back. The socket
    // is closed so that the server can bind the same number.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-updater-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code does not throw, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& contents) {
    // The temporary stream closes at the end of the statement, so the contents are written out
    // before a caller signs or reads the file.
    std::ofstream(path, std::ios::binary) << contents;
}

std::string run(const std::string& command) {
    // Closes the pipe if collecting the output throws.
    struct Closer {
        void operator()(FILE* pipe) const { pclose(pipe); }
    };
    std::string output;
    FILE* raw = popen((command + " 2>/dev/null").c_str(), "r");
    if (raw == nullptr) throw std::runtime_error("popen failed");
    std::unique_ptr<FILE, Closer> pipe(raw);
    char buffer[4096];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    // Released first, so that the pipe is closed once, here, where its status can be checked.
    const int status = pclose(pipe.release());
    if (status != 0) throw std::runtime_error("command failed: " + command);
    return output;
}

KeyPair make_key_pair(const std::filesystem::path& folder, const std::string& name) {
    const auto secret = folder / (name + ".key");
    const auto pub = folder / (name + ".pub");
    run(std::string(MINISIGN_PROGRAM) + " -G -W -p '" + pub.string() + "' -s '" + secret.string() +
        "'");
    // The whole file is encoded, comment line included, and -w0 keeps the result on one line.
    return {secret, run("base64 -w0 '" + pub.string() + "'")};
}

std::string sign(const std::filesystem::path& file, const KeyPair& key,
                 const std::string& trusted_comment, bool legacy) {
    const auto signature = file.string() + ".minisig";
    std::string command = std::string(MINISIGN_PROGRAM) + " -S" + (legacy ? " -l" : "") + " -s '" +
                          key.secret.string() + "' -m '" + file.string() + "' -x '" + signature +
                          "'";
    if (!trusted_comment.empty()) command += " -t '" + trusted_comment + "'";
    run(command);
    return read_file(signature);
}

HttpsServer::HttpsServer(const std::filesystem::path& folder) {
    const std::string openssl = OPENSSL_PROGRAM;
    const std::string dir = keys_.path().string();
    run(openssl + " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
        dir + "/ca.key' -out '" + dir + "/ca.pem' -days 2 -subj '/CN=Quillmark test authority'");
    run(openssl + " req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + dir +
        "/server.key' -out '" + dir + "/server.csr' -subj '/CN=127.0.0.1'");
    write_file(keys_.path() / "san.cnf", "subjectAltName=IP:127.0.0.1\n");
    run(openssl + " x509 -req -in '" + dir + "/server.csr' -CA '" + dir + "/ca.pem' -CAkey '" +
        dir + "/ca.key' -CAcreateserial -out '" + dir + "/server.pem' -days 2 -extfile '" + dir +
        "/san.cnf'");

    port_ = free_port();
    const std::string log = dir + "/server.log";
    pid_ = fork();
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // The child's output goes to a log, which the parent quotes if the server ends early.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        const std::string accept = "127.0.0.1:" + std::to_string(port_);
        const std::string cert = dir + "/server.pem", key = dir + "/server.key";
        execl(openssl.c_str(), "openssl", "s_server", "-accept", accept.c_str(), "-cert",
              cert.c_str(), "-key", key.c_str(), "-WWW", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until it listens, however long a busy machine takes; a server that ends first says so at
    // once, with what it wrote.
    while (!accepts(port_)) {
        int status = 0;
        // With WNOHANG this gives 0 while the child runs. Its pid means it has ended and been
        // reaped, so pid_ is cleared.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("openssl s_server ended before it listened: " +
                                     read_file(log));
        }
        usleep(10000);
    }
}

void HttpsServer::stop() {
    // The guard matters: kill with -1 would signal every process the user may signal. Resetting
    // pid_ makes a second stop() do nothing.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

HttpsServer::~HttpsServer() {
    stop();
}

std::string HttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

}  // namespace quillmark::shell::updater::testing
