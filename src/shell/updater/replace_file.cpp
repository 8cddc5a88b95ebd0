/*
 * Swaps an executable on disk in one rename, with an optional second name for the old file that
 * can be renamed back or removed later. The new bytes go to a temporary file beside the target,
 * which is flushed and closed before it takes the target's name. Until that rename succeeds, scope
 * guards remove the files made so far, so a throw at any step cleans up. The result of the
 * replacement is what the later put-back or removal works from.
 */
#include "shell/updater/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/error.hpp"
#include "common/owned_fd.hpp"

namespace quillmark::shell::updater {
namespace {

[[noreturn]] void fail(const char* what, int error) {
    throw Error(std::string(what) + ": " + std::strerror(error) + ".");
}

[[noreturn]] void fail_install(int error) {
    fail("Could not install the update", error);
}

// Removes a file this replacement made unless it is kept.
class MadeFile {
  public:
    // An empty path means there is nothing to remove.
    MadeFile() = default;
    explicit MadeFile(std::string path) : path_(std::move(path)) {}
    ~MadeFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    // Swapping hands this guard's former path to the other one, whose destructor then deals with
    // it; here that path is empty.
    MadeFile& operator=(MadeFile&& other) noexcept {
        std::swap(path_, other.path_);
        return *this;
    }
    void keep() { path_.clear(); }

  private:
    std::string path_;
};

std::filesystem::path folder_of(const std::filesystem::path& target) {
    // A bare file name has no parent path, and an empty one could not be opened for the flush.
    return target.parent_path().empty() ? "." : target.parent_path();
}

// A rename survives a crash only once its folder is flushed.
void flush_folder(const std::filesystem::path& folder) {
    const OwnedFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

}  // namespace

std::filesystem::path kept_name(const std::filesystem::path& target) {
    return folder_of(target) / ("." + target.filename().string() + ".previous");
}

std::optional<KeptFile> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                     bool keep) {
    const std::filesystem::path folder = folder_of(target);
    struct stat old_file {};
    // The mask drops the file type bits: a mode of 0100750 gives 0750. With no file to copy from,
    // 0755 makes the new one executable.
    const mode_t mode = ::stat(target.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777) : 0755;

    std::string name = (folder / ".quillmark-update-XXXXXX").string();
    // mkostemp writes the chosen name into the string, so it is the real path from here on. The
    // target's own folder keeps the later rename within one file system.
    OwnedFd file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) fail_install(errno);
    MadeFile temporary(name);

    // A write may take only part of the bytes, so each round goes on from what was written.
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_install(errno);
        written += static_cast<std::size_t>(n);
    }
    // mkostemp creates the file for its owner alone, hence the explicit mode. The flush comes
    // before the rename, so that a crash cannot leave the target's name on unwritten data.
    if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) fail_install(errno);
    if (const int error = file.close(); error != 0) fail_install(error);

    // The old file gets its second name before the new one takes the first: at every moment the
    // target is a whole executable, the old or the new one.
    std::optional<KeptFile> kept;
    MadeFile kept_guard;
    if (keep) {
        const std::filesystem::path previous = kept_name(target);
        // link does not overwrite, so an earlier kept file has to go first.
        if (::unlink(previous.c_str()) != 0 && errno != ENOENT) fail_install(errno);
        if (::link(target.c_str(), previous.c_str()) == 0) {
            kept = KeptFile{target, previous};
            kept_guard = MadeFile(previous.string());
        } else if (errno != ENOENT) {
            fail_install(errno);
        }
    }
    if (::rename(name.c_str(), target.c_str()) != 0) fail_install(errno);
    // The temporary name became the target, and the kept file now belongs to the caller.
    temporary.keep();
    kept_guard.keep();
    flush_folder(folder);
    return kept;
}

void put_back(const KeptFile& file) {
    if (::rename(file.kept.c_str(), file.target.c_str()) != 0)
        fail("Could not put the previous version back", errno);
    flush_folder(folder_of(file.target));
}

void let_go(const KeptFile& file) {
    if (::unlink(file.kept.c_str()) != 0 && errno != ENOENT)
        fail("Could not remove the previous version", errno);
}

}  // namespace quillmark::shell::updater
