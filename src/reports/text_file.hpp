#pragma once
// Writing an exported report to the file the user chose.
#include <string>
#include <string_view>

namespace quillmark::plan {

// Writes `contents` as the whole file at `path` (the folder must exist). The text goes to a
// temporary file in the same folder that is then renamed over the target, so a failed save leaves
// an existing file as it was. A link is followed to the file it names, which is created when it
// does not exist. Where no temporary file can be made (a folder the user may not create files in),
// and for a file with further hard links, the file is written in place, as a plain write would.
// Throws quillmark::Error("Couldn't save the file: <reason>").
void replace_file_contents(const std::string& path, std::string_view contents);

}  // namespace quillmark::plan
