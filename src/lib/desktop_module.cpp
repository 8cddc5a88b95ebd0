#include "lib/desktop_module.hpp"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/error.hpp"
#include "common/owned_fd.hpp"
#include "common/session_signals.hpp"

namespace quillmark::app {
namespace {

std::string errno_text(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

DesktopEntry load_desktop_module(std::span<const std::byte> image) {
    OwnedFd module(::memfd_create("quillmark-desktop", MFD_CLOEXEC));
    if (!module) throw Error(errno_text("memfd_create"));
    std::size_t written = 0;
    while (written < image.size()) {
        const ssize_t n = ::write(module.get(), image.data() + written, image.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Error(errno_text("write"));
        written += static_cast<std::size_t>(n);
    }
    // Named through this process's own pid rather than /proc/self, so that a debugger attached to
    // the process can open the same path to read the module's symbols. The descriptor stays open
    // for that reason once the module is loaded; it is close-on-exec, so a restart does not
    // inherit it.
    const std::string path =
        "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(module.get());
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw Error(std::string("dlopen: ") + (reason != nullptr ? reason : "unknown error"));
    }
    void* entry = ::dlsym(handle, "quillmark_run_desktop");
    if (entry == nullptr) {
        ::dlclose(handle);
        throw Error("dlsym: the module has no quillmark_run_desktop entry");
    }
    module.release();
    return reinterpret_cast<DesktopEntry>(entry);
}

void run_desktop_module(std::span<const std::byte> image, int argc, char** argv) {
    // Before anything else: loading the module and the window's set-up take a moment, and the
    // session may end within it.
    end_at_once_on_session_signals();
    DesktopEntry entry = nullptr;
    try {
        entry = load_desktop_module(image);
    } catch (const Error& e) {
        std::fprintf(stderr,
                     "The application failed to start: cannot load the desktop module: %s\n",
                     e.what());
        std::fflush(stderr);
        std::_Exit(101);
    }
    std::exit(entry(argc, argv));
}

}  // namespace quillmark::app
