#pragma once
// Separate processes for tests of several connections on one file: children forked from the test
// that run a piece of the test's code on their own connection, and a gate that lets many children
// go at the same instant.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillmark::plan::testing {

// Children wait at the gate until the parent opens it, then all go at once.
class StartGate {
  public:
    StartGate() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~StartGate() {
        close_end(fds_[0]);
        close_end(fds_[1]);
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    // In a child: blocks until the gate opens.
    void wait() {
        close_end(fds_[1]);
        char byte = 0;
        while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // In a child: whether the gate has opened, without waiting.
    bool is_open() {
        close_end(fds_[1]);
        pollfd ready{fds_[0], POLLIN, 0};
        return ::poll(&ready, 1, 0) > 0;
    }
    // In the parent, once every child is forked.
    void open() { close_end(fds_[1]); }

  private:
    static void close_end(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// A forked copy of the test process that runs `body` and hands its text back through a pipe. The
// child ends with _exit, so nothing of the test framework runs twice; an exception in `body`
// becomes the text "failed: " and its message. Open no SQLite connection before forking that the
// child would use: the child opens its own.
class Child {
  public:
    explicit Child(const std::function<std::string()>& body) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            std::string text;
            try {
                text = body();
            } catch (const std::exception& error) {
                text = std::string("failed: ") + error.what();
            }
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t wrote = ::write(fds[1], text.data() + done, text.size() - done);
                if (wrote <= 0) break;
                done += static_cast<std::size_t>(wrote);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) result();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), out_(std::exchange(other.out_, -1)) {}
    Child& operator=(Child&&) = delete;

    // Waits for the child and answers its text ("ended abnormally" when it did not exit).
    std::string result() {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(out_, buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out_);
        out_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? text : "ended abnormally";
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace quillmark::plan::testing
