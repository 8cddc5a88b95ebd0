#pragma once
// Where the plan lives on disk. The desktop mode and the protocol server both call these, so the
// two modes always open the same file.
#include <filesystem>
#include <string_view>

namespace quillmark {

// Names the per-user data folder; the page's configuration carries the same identifier.
inline constexpr std::string_view APP_IDENTIFIER = "com.brindlex.quillmark";
inline constexpr std::string_view DATABASE_FILE_NAME = "quillmark.sqlite";

// The user's data folder for this application: $XDG_DATA_HOME, else $HOME/.local/share, joined with
// APP_IDENTIFIER. A variable that is unset, empty or not an absolute path does not count. Throws
// quillmark::Error with the reason when neither names a folder.
std::filesystem::path app_data_dir();

// app_data_dir() joined with DATABASE_FILE_NAME; throws like app_data_dir().
std::filesystem::path database_path();

}  // namespace quillmark
