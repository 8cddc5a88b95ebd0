#pragma once
#include <string>

namespace quillmark::shell {

// The full path of the running executable; invalid UTF-8 becomes U+FFFD. Throws quillmark::Error
// with the system's text when it cannot be read.
std::string executable_path();

}  // namespace quillmark::shell
