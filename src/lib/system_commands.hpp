#pragma once
// The page commands that reach the desktop or the compiled-in configuration instead of the plan.
#include <string>

#include "shell/config.hpp"

namespace quillmark::app {

inline constexpr const char* MOVED_FILE_TEXT =
    "This file was moved or deleted since it was attached.";

// Opens an attached file or folder with its default application; throws quillmark::Error.
void open_file(const std::string& path);
// Shows the path in the file manager; throws quillmark::Error when nothing can be started.
void reveal_file(const std::string& path);
// The running executable's full path, for the page's connection snippets.
std::string mcp_command();
// Whether the configuration carries an updater section.
bool updates_enabled(const shell::AppConfig& config);

}  // namespace quillmark::app
