#pragma once
// Reading a whole file as UTF-8 text, with the failure worded as the system reports it.
#include <filesystem>
#include <string>

namespace quillmark::legacy {

// The file's whole content. Throws quillmark::Error with the system's description and number, as in
// "No such file or directory (os error 2)", or "stream did not contain valid UTF-8".
std::string read_text_file(const std::filesystem::path& path);

}  // namespace quillmark::legacy
