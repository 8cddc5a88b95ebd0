/*
 * Parses semantic version text strictly and ranks the results. Parsing cuts the text from the
 * back: build metadata first, then the pre-release, then the three core numbers, and any bad piece
 * yields no version. Comparison relies on that strictness, since pre-release identifiers stay text
 * and are ranked by length and characters.
 */
#include "shell/updater/version.hpp"

#include <algorithm>
#include <charconv>

namespace quillmark::shell::updater {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric identifier: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> read_number(std::string_view text) {
    // "0" passes, "01" does not.
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports a value beyond 64 bits as an error instead of wrapping, so
    // 18446744073709551616 is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty pieces are kept, so that callers can refuse them: "1..2" gives "1", "" and "2", and an
// empty text gives one empty piece. The pieces are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // At the last piece the count is far too large, and substr cuts it to the rest of the
        // text.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

bool valid_identifier(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

int compare_identifiers(const std::string& a, const std::string& b) {
    const bool a_numeric = all_digits(a), b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Without leading zeros, the number with more digits is the larger: "9" ranks below "10",
        // where comparing characters would say the opposite. At equal length the character order
        // is the numeric order.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    if (a_numeric != b_numeric) return a_numeric ? -1 : 1;  // numbers rank below words
    return a.compare(b);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    // The plus is looked for before the dash because metadata may hold dashes: "1.0.0+a-b" has no
    // pre-release.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (const auto piece : split(text.substr(plus + 1), '.'))
            if (!valid_identifier(piece)) return std::nullopt;
        text = text.substr(0, plus);
    }
    std::string_view prerelease;
    bool has_prerelease = false;
    // Only the first dash separates, so "1.0.0-rc-1" has the single identifier "rc-1".
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        prerelease = text.substr(dash + 1);
        has_prerelease = true;
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    Version version;
    const auto major = read_number(core[0]), minor = read_number(core[1]),
               patch = read_number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    // The flag tells "1.0.0-" from "1.0.0": the first has one empty identifier and is refused.
    if (has_prerelease) {
        for (const auto piece : split(prerelease, '.')) {
            // Identifiers made of digits must also pass read_number, which refuses "rc.01";
            // compare_identifiers depends on this.
            if (!valid_identifier(piece) || (all_digits(piece) && !read_number(piece)))
                return std::nullopt;
            version.prerelease.emplace_back(piece);
        }
    }
    return version;
}

int compare_versions(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release ranks above its pre-releases.
    if (a.prerelease.empty() || b.prerelease.empty())
        return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
    // The first differing identifier decides; if the shared ones are level, the longer list ranks
    // higher: rc.1 is above rc.
    const std::size_t shared = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < shared; ++i)
        if (const int order = compare_identifiers(a.prerelease[i], b.prerelease[i]); order != 0)
            return order < 0 ? -1 : 1;
    if (a.prerelease.size() == b.prerelease.size()) return 0;
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace quillmark::shell::updater
