#include "common/owned_fd.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillmark {

// Onto itself too: the release leaves nothing held for the reset to close.
OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    reset(other.release());
    return *this;
}

int OwnedFd::release() noexcept {
    return std::exchange(fd_, -1);
}

void OwnedFd::reset(int fd) noexcept {
    const int held = std::exchange(fd_, fd < 0 ? -1 : fd);
    if (held >= 0 && held != fd_) ::close(held);
}

int OwnedFd::close() noexcept {
    const int held = release();
    // Not retried on EINTR: the descriptor is already freed, and its number may be another's now.
    if (held < 0 || ::close(held) == 0) return 0;
    return errno;
}

}  // namespace quillmark
