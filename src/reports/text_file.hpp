#pragma once
// Writing an exported report to the file the user chose.
#include <string>
#include <string_view>

namespace quillmark::plan {

// Writes `contents` as the whole file at `path` (the folder must exist). The text goes to a
// temporary file in the same folder that is then renamed over the target, so a failed save leaves
// an existing file as it was. Throws quillmark::Error("Couldn't save the file: <reason>").
void replace_file_contents(const std::string& path, std::string_view contents);

}  // namespace quillmark::plan
