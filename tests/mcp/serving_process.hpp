#pragma once
// A running `quillmark --mcp` whose standard input and output are pipes held by the test: request
// lines go in, reply lines come out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark::plan::testing {

class ServingProcess {
  public:
    explicit ServingProcess(const std::vector<std::string>& env) {
        // Close-on-exec, so that a second server started by the test keeps none of these open.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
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
    ServingProcess(const ServingProcess&) = delete;
    ServingProcess& operator=(const ServingProcess&) = delete;

    pid_t pid() const { return pid_; }

    void send(const std::string& line) {
        const std::string framed = line + "\n";
        if (write(to_child_, framed.data(), framed.size()) != static_cast<ssize_t>(framed.size())) {
            throw std::runtime_error("write failed");
        }
    }
    // The next reply line, without its line feed; throws when none comes within 20 seconds.
    std::string reply() {
        std::size_t end = 0;
        while ((end = buffer_.find('\n')) == std::string::npos) {
            pollfd ready{from_child_, POLLIN, 0};
            if (poll(&ready, 1, 20000) <= 0) throw std::runtime_error("no reply");
            char chunk[4096];
            const ssize_t got = read(from_child_, chunk, sizeof chunk);
            if (got <= 0) throw std::runtime_error("the server ended");
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
    }
    // Sends one request line and reads its one reply line.
    std::string ask(const std::string& line) {
        send(line);
        return reply();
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
    std::string buffer_;
};

}  // namespace quillmark::plan::testing
