/*
 * Works out which configuration folder applies, reads the workspace root written there, and tests
 * at most two roots for the data file. Each helper reports failure as an empty optional, so a
 * stage that yields nothing lets find_legacy_data_file move on to the folder under the profile.
 * Nothing is cached: each call reads the environment and the disk again.
 */
#include "legacy/legacy_search.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "common/json_reader.hpp"
#include "common/text.hpp"
#include "legacy/read_text_file.hpp"

namespace quillmark::legacy {

namespace fs = std::filesystem;

namespace {

// A variable that is set, not empty and valid UTF-8; anything else counts as unset.
std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::string text(value);
    if (!quillmark::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// The user's profile folder, $HOME; none when it is unset or not an absolute path.
std::optional<fs::path> profile_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return std::nullopt;
    return fs::path(home);
}

// The error_code overload does not throw on a file system error, so a path that cannot be examined
// counts as not a folder.
bool is_folder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool is_file(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

std::optional<fs::path> config_folder() {
    // A folder named by a variable is not checked for existence. If it turns out useless, the
    // other variable is not tried; the search goes straight to the Documents folder.
    if (auto dir = env_text("QUILLMARK_CONFIG_DIR")) return fs::path(*dir);
    if (auto dir = env_text("VELMOR_CONFIG_DIR")) return fs::path(*dir);
    const auto profile = profile_folder();
    if (!profile) return std::nullopt;
    const fs::path organizer = *profile / ".velmor-workspace-organizer";
    if (is_folder(organizer)) return organizer;
    return *profile / ".quillmark";
}

// "workspacePath" of config.json, taken exactly as written.
std::optional<fs::path> configured_root(const fs::path& folder) {
    try {
        const auto config = quillmark::read_json(read_text_file(folder / "config.json"));
        if (!config.is_object()) return std::nullopt;
        const auto member = config.find("workspacePath");
        if (member == config.end() || !member->is_string()) return std::nullopt;
        // A relative path here is resolved against the process's working directory when it is
        // tested.
        return fs::path(member->get<std::string>());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<fs::path> data_file_under(const fs::path& root) {
    fs::path candidate = root / "metadata" / "workspace-db.json";
    if (is_file(candidate)) return candidate;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_legacy_data_file() {
    if (const auto folder = config_folder()) {
        if (const auto root = configured_root(*folder)) {
            // A configured root without the data file does not end the search; control falls
            // through to the default location.
            if (auto found = data_file_under(*root)) return found;
        }
    }
    if (const auto profile = profile_folder()) {
        if (auto found = data_file_under(*profile / "Documents" / "Quillmark Workspace")) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace quillmark::legacy
