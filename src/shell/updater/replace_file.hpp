#pragma once
// Putting a new executable in place of the old one without a moment where neither is whole, and
// keeping the old one until the new one is known to start.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quillmark::shell::updater {

// The file a replacement put aside: `kept` is a second name of the file that stood at `target`.
struct KeptFile {
    std::filesystem::path target;
    std::filesystem::path kept;
};

// Where a replacement of `target` keeps the file it replaced: a hidden name beside it,
// ".<name>.previous". One name per target, so that a kept file a crash left behind is replaced by
// the next one instead of piling up.
std::filesystem::path kept_name(const std::filesystem::path& target);

// Writes `bytes` to a new file in `target`'s folder with `target`'s permission bits, flushes it and
// renames it over `target`. With `keep`, the file it replaces is first given the kept name (a hard
// link, so that `target` itself is never missing), and the answer says where it is; nothing when
// there was no file at `target`. On failure `target` is as before and neither a new nor a kept file
// is left behind; throws quillmark::Error "Could not install the update: <reason>."
std::optional<KeptFile> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                     bool keep);

// Renames the kept file back over its target, in one step. Throws quillmark::Error "Could not put
// the previous version back: <reason>." when it cannot; the target is then as it was.
void put_back(const KeptFile& file);

// Removes the kept file: the new one has proved itself. Throws quillmark::Error "Could not remove
// the previous version: <reason>." when it cannot; one already gone is no failure.
void let_go(const KeptFile& file);

}  // namespace quillmark::shell::updater
