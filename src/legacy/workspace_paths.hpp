#pragma once
// Paths written inside a legacy workspace, and the workspace root they are relative to.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmark::legacy {

// The path's bytes as UTF-8 text; each run of bytes that is not valid UTF-8 becomes U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The folder that holds "metadata": the data file's parent's parent, empty when there is none.
std::filesystem::path workspace_root_of(const std::filesystem::path& data_file);

// Full path of a path written in the workspace. An absolute path is returned as written; a relative
// one is split at "/" and "\" (the older organizer wrote either), its empty pieces dropped, and its
// pieces joined onto the root with "/". "." and ".." are kept as written. Never touches the disk.
std::string resolve_workspace_path(const std::filesystem::path& root, std::string_view path);

}  // namespace quillmark::legacy
