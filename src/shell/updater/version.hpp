#pragma once
// Semantic versions ("1.4.0", "2.0.0-rc.1+build.7") and their precedence, for choosing an update.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::shell::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // empty for a release; build metadata is dropped
};

std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` ranks below, level with or above `b`.
int compare_versions(const Version& a, const Version& b);

}  // namespace quillmark::shell::updater
