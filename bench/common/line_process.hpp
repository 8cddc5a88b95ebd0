#pragma once
// Shared by the benchmark drivers: a child process spoken to over pipes, one request line in and
// one answer line out, with its peak memory and CPU time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "spawn.hpp"

namespace quillmark::bench {

// A child process answering one line per request line.
class LineProcess {
  public:
    LineProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        int to_child[2], from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        const int rc = quillmark::bench::spawn_program(pid_, argv, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(to_child[0]);
        close(from_child[1]);
        if (rc != 0) throw std::runtime_error("could not start " + argv[0]);
        in_ = to_child[1];
        out_ = from_child[0];
    }
    ~LineProcess() { finish(); }

    std::string request(const std::string& line) {
        const std::string framed = line + "\n";
        for (std::size_t done = 0; done < framed.size();) {
            const ssize_t n = write(in_, framed.data() + done, framed.size() - done);
            if (n <= 0) throw std::runtime_error("write failed");
            done += static_cast<std::size_t>(n);
        }
        // Only the bytes read since the last look are searched, so a long answer is scanned once.
        for (std::size_t searched = 0;;) {
            const std::size_t end = buffer_.find('\n', searched);
            searched = buffer_.size();
            if (end != std::string::npos) {
                std::string answer = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return answer;
            }
            char chunk[1 << 16];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) throw std::runtime_error("the process stopped answering");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Peak resident memory so far (VmHWM), in MiB.
    double peak_mib() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        while (status >> key) {
            if (key == "VmHWM:") {
                double kib = 0;
                status >> kib;
                return kib / 1024;
            }
        }
        return 0;
    }

    // Closes the pipes, waits for the exit and gives the CPU time the process used, in ms.
    double finish() {
        if (pid_ <= 0) return 0;
        close(in_);
        close(out_);
        int status = 0;
        struct rusage usage {};
        wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

}  // namespace quillmark::bench
