#include "common/running_executable.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "common/error.hpp"

namespace quillmark {

namespace {

// What the kernel appends to the link's text once the name no longer leads to the file.
constexpr std::string_view kDeleted = " (deleted)";

[[noreturn]] void fail(const std::string& reason) {
    throw Error("Could not find the running executable: " + reason + ".");
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::filesystem::path executable_behind(const std::filesystem::path& exe_link) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(exe_link, error).string();
    if (error) fail(error.message());
    if (!target.ends_with(kDeleted)) return target;

    // The link itself leads to the running file, whatever its name says.
    struct stat running {};
    if (::stat(exe_link.c_str(), &running) != 0) fail(std::strerror(errno));
    // A name that really ends so and still leads to that file is the name.
    struct stat named {};
    if (::stat(target.c_str(), &named) == 0 && same_file(running, named)) return target;

    const std::string own = target.substr(0, target.size() - kDeleted.size());
    if (::stat(own.c_str(), &named) != 0)
        fail(errno == ENOENT ? own + " was removed" : own + ": " + std::strerror(errno));
    if (!S_ISREG(named.st_mode)) fail(own + " is not a file");
    return own;
}

std::filesystem::path running_executable() {
    return executable_behind("/proc/self/exe");
}

}  // namespace quillmark
