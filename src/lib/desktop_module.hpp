#pragma once
// The desktop mode lives in a shared module carried inside the executable, so that the protocol
// server's start maps none of the window toolkit's libraries. Only the desktop mode loads it.
#include <cstddef>
#include <span>

namespace quillmark::app {

// The signature of the module's one exported entry, `quillmark_run_desktop`.
using DesktopEntry = int (*)(int argc, char** argv);

// Copies the module image into an anonymous in-memory file, loads it and returns its entry.
// Throws quillmark::Error with the reason when any step fails.
DesktopEntry load_desktop_module(std::span<const std::byte> image);

// Loads the module image and runs the desktop mode; a module that cannot be loaded ends the process
// with status 101 and the reason on standard error.
[[noreturn]] void run_desktop_module(std::span<const std::byte> image, int argc, char** argv);

}  // namespace quillmark::app
