/*
 * Composes the data directory and the database path from the environment, preferring XDG_DATA_HOME
 * over HOME; it creates nothing on disk.
 */
#include "common/app_paths.hpp"

#include <cstdlib>

#include "common/error.hpp"

namespace quillmark {

namespace {

// An environment variable that holds an absolute path, or an empty path.
std::filesystem::path absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails this test too, as its first character is the terminator.
    if (value == nullptr || *value != '/') return {};
    return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path app_data_dir() {
    std::filesystem::path base = absolute_from_env("XDG_DATA_HOME");
    if (base.empty()) {
        const std::filesystem::path home = absolute_from_env("HOME");
        // Throwing here avoids a path relative to the working directory.
        if (home.empty()) {
            throw Error("neither XDG_DATA_HOME nor HOME is set to an absolute path");
        }
        base = home / ".local" / "share";
    }
    return base / APP_IDENTIFIER;
}

std::filesystem::path database_path() {
    return app_data_dir() / DATABASE_FILE_NAME;
}

}  // namespace quillmark
