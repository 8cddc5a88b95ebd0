/*
 * Collects a file in blocks of up to 64 KiB until read reports the end, then checks the text as a
 * whole, so a character split between two blocks is not taken for a broken one.
 */
#include "legacy/read_text_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.hpp"
#include "common/owned_fd.hpp"
#include "common/text.hpp"

namespace quillmark::legacy {

namespace {

[[noreturn]] void throw_os_error(int code) {
    throw quillmark::Error(std::string(std::strerror(code)) + " (os error " + std::to_string(code) +
                           ")");
}

}  // namespace

std::string read_text_file(const std::filesystem::path& path) {
    const OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) throw_os_error(errno);
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal can interrupt the read before any byte arrives; the same read is then
            // repeated instead of failing the file.
            if (errno == EINTR) continue;
            throw_os_error(errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<size_t>(got));
    }
    if (!quillmark::is_valid_utf8(content)) {
        throw quillmark::Error("stream did not contain valid UTF-8");
    }
    return content;
}

}  // namespace quillmark::legacy
