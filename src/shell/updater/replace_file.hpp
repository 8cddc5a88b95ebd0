#pragma once
// Putting a new executable in place of the old one without a moment where neither is whole.
#include <filesystem>
#include <string_view>

namespace quillmark::shell::updater {

// Writes `bytes` to a new file in `target`'s folder with `target`'s permission bits, flushes it and
// renames it over `target`. On failure `target` is as before and no new file is left behind; throws
// quillmark::Error "Could not install the update: <reason>".
void replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quillmark::shell::updater
