#pragma once
#include <string>

namespace quillmark::shell {

// The full path of the running executable; invalid UTF-8 becomes U+FFFD. Throws quillmark::Error
// with the system's text when it cannot be read.
std::string executable_path();

// The executable behind a /proc/<pid>/exe link. The kernel marks a file that was replaced after the
// process started (an installed update) with " (deleted)"; the path itself is what is wanted.
std::string executable_path_of(const std::string& exe_link);

}  // namespace quillmark::shell
