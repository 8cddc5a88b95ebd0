// What the protocol-server process has mapped while it serves: the window toolkit, the web view and
// the network libraries belong to the desktop mode only, and mapping them makes every start slow.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_process.hpp"
#include "support/plan_file.hpp"

namespace {

using namespace quillmark::plan::testing;
namespace fs = std::filesystem;

// A running `quillmark --mcp` whose standard input and output are pipes held by the test.
class ServingProcess {
  public:
    explicit ServingProcess(const std::vector<std::string>& env) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> args{const_cast<char*>("quillmark"), const_cast<char*>("--mcp"),
                                nullptr};
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int rc =
            posix_spawn(&pid_, QUILLMARK_EXE, &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
        if (rc != 0) throw std::runtime_error("could not start the executable");
    }
    ~ServingProcess() {
        if (to_child_ >= 0) close(to_child_);
        if (from_child_ >= 0) close(from_child_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // Sends one request line and reads its one reply line.
    std::string ask(const std::string& line) {
        const std::string framed = line + "\n";
        if (write(to_child_, framed.data(), framed.size()) != static_cast<ssize_t>(framed.size()))
            throw std::runtime_error("write failed");
        std::string reply;
        char c = 0;
        while (read(from_child_, &c, 1) == 1 && c != '\n') reply += c;
        return reply;
    }
    // Ends the input and returns the exit status (-1 when the process did not exit normally).
    int finish() {
        close(to_child_);
        to_child_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

TEST(MappedLibraries, TheServerMapsNoDesktopLibrary) {
    PlanFile scratch;
    const std::string home = scratch.folder() + "/home";
    fs::create_directories(home);
    ServingProcess server(
        {"HOME=" + home, "XDG_DATA_HOME=" + scratch.folder() + "/data", "TZ=UTC0"});
    // A served request shows the start-up is over, so every library it loads is mapped by now.
    ASSERT_EQ(server.ask(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"),
              R"({"id":1,"jsonrpc":"2.0","result":{}})");

    const std::string maps = read_file("/proc/" + std::to_string(server.pid()) + "/maps");
    // The store's own library is there, so the listing is the server's and is read whole.
    EXPECT_NE(maps.find("libsqlite3"), std::string::npos) << maps;
    for (const char* library :
         {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libsoup", "libnotify",
          "libcurl", "libsodium", "libgobject", "libbrotlidec", "quillmark-desktop"}) {
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
    }
    EXPECT_EQ(server.finish(), 0);
}

}  // namespace
