#pragma once
// Where the running executable's file is: the one answer for everything that needs it (the
// restart starts it, the updater replaces it, the page shows it as the protocol server's command).
#include <filesystem>

namespace quillmark {

// The path of the file the running process was started from. Once that name no longer leads to
// the very file the process runs (an update renamed another file over it, even if the old one was
// put back since), the kernel names it with " (deleted)" appended: the name without that mark is
// the executable's own, whatever file holds it now. Throws quillmark::Error "Could not find the
// running executable: <reason>." when there is no such file any more, or the link cannot be read.
std::filesystem::path running_executable();

// The same for the process behind `exe_link`, a /proc/<pid>/exe link.
std::filesystem::path executable_behind(const std::filesystem::path& exe_link);

}  // namespace quillmark
