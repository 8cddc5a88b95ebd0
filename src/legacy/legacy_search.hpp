#pragma once
// Where the older organizer keeps its data file, "workspace-db.json".
#include <filesystem>
#include <optional>

namespace quillmark::legacy {

// The first workspace root that holds metadata/workspace-db.json as a regular file: the root named
// by "workspacePath" in the configuration folder's config.json, then ~/Documents/Quillmark
// Workspace. The configuration folder is $QUILLMARK_CONFIG_DIR, else $VELMOR_CONFIG_DIR, else
// ~/.velmor-workspace-organizer when that is a folder, else ~/.quillmark. Never fails: anything
// that cannot be read counts as not there.
std::optional<std::filesystem::path> find_legacy_data_file();

}  // namespace quillmark::legacy
