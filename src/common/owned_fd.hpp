#pragma once
// One open file descriptor with one owner, closed when the owner goes. A close whose failure
// matters (a file just written, whose last bytes the close may have lost) is made with close(),
// which says how it went; everywhere else the owner's end closes it.

namespace quillmark {

class OwnedFd {
  public:
    OwnedFd() = default;
    // Takes `fd`, which may be negative (a failed open): then it holds nothing.
    explicit OwnedFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }

    // The descriptor, or -1 when nothing is held.
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up without closing it; -1 when nothing was held.
    int release() noexcept;

    // Closes what is held and takes `fd` (nothing when negative).
    void reset(int fd = -1) noexcept;

    // Closes what is held now: 0, or the errno of a close that failed. Either way nothing is held
    // afterwards (Linux frees the descriptor even when its close reports an error).
    [[nodiscard]] int close() noexcept;

  private:
    int fd_ = -1;
};

}  // namespace quillmark
