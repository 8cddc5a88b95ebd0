/*
 * Hands file requests to the shell layer and answers questions about the running program and its
 * configuration.
 */
#include "lib/system_commands.hpp"

#include <sys/stat.h>

#include "common/error.hpp"
#include "common/running_executable.hpp"
#include "shell/launcher.hpp"

namespace quillmark::app {

void open_file(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone gets this text too.
    if (::stat(path.c_str(), &info) != 0) throw Error(MOVED_FILE_TEXT);
    shell::open_uri(shell::file_uri(path));
}

void reveal_file(const std::string& path) {
    shell::reveal_path(path);
}

std::string mcp_command() {
    return running_executable().string();
}

bool updates_enabled(const shell::AppConfig& config) {
    return config.plugins.contains("updater");
}

}  // namespace quillmark::app
