#include "reports/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/error.hpp"
#include "common/owned_fd.hpp"

namespace quillmark::plan {
namespace {

[[noreturn]] void fail(int error) {
    throw Error(std::string("Couldn't save the file: ") + std::strerror(error));
}

// The process's file-creation mask, read without changing it.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// The file a plain write would change: a link is followed to its end, also when that end does not
// exist yet, so that saving through a link writes the file it points to and keeps the link.
std::string resolve_target(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link - 1);
        if (length < 0) fail(errno);
        std::string next(link, static_cast<size_t>(length));
        const size_t slash = current.rfind('/');
        if (!next.starts_with('/') && slash != std::string::npos)
            next.insert(0, current, 0, slash + 1);
        current = std::move(next);
    }
    fail(ELOOP);
}

// Writes every byte; answers errno, or 0.
int write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// Writes the text into the file itself, as a plain write does. The room is taken first, so a
// full disk fails before the old text is touched.
void write_in_place(const std::string& target, std::string_view contents) {
    OwnedFd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!file) fail(errno);
    int error = 0;
    if (!contents.empty() &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        error = errno;
    if (error == 0) error = write_all(file.get(), contents);
    if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(contents.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (const int closed = file.close(); error == 0) error = closed;
    if (error != 0) fail(error);
}

}  // namespace

void replace_file_contents(const std::string& path, std::string_view contents) {
    const std::string target = resolve_target(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());

    // A new file gets the usual permissions; a replaced one keeps its own. A file with further
    // names is written in place: a rename would leave the other names with the old text.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISREG(existing.st_mode) && existing.st_nlink > 1)
        return write_in_place(target, contents);
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~current_umask());

    std::string temporary = folder + "." + name + ".XXXXXX";
    OwnedFd file(::mkstemp(temporary.data()));
    // A folder the user may not create files in can still hold a file they may write.
    if (!file && (errno == EACCES || errno == EPERM)) return write_in_place(target, contents);
    if (!file) fail(errno);
    int error = ::fchmod(file.get(), mode) == 0 ? 0 : errno;
    if (error == 0) error = write_all(file.get(), contents);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (const int closed = file.close(); error == 0) error = closed;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail(error);
    }
}

}  // namespace quillmark::plan
