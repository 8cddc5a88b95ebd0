#include "legacy/workspace_paths.hpp"

namespace quillmark::legacy {

namespace {

// Reads one UTF-8 sequence at `at`: returns how many bytes it takes and whether they form a whole
// valid character. An invalid sequence takes the longest prefix that could have started a valid one
// (at least one byte), so each broken piece becomes one U+FFFD.
size_t read_sequence(std::string_view s, size_t at, bool& valid) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    valid = false;
    if (lead < 0x80) {
        valid = true;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= s.size()) return k;
        const unsigned char b = byte(at + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return k;
    }
    valid = true;
    return length;
}

}  // namespace

std::string path_to_text(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        bool valid = false;
        const size_t length = read_sequence(bytes, at, valid);
        if (valid) {
            text.append(bytes, at, length);
        } else {
            text += "\xEF\xBF\xBD";
        }
        at += length;
    }
    return text;
}

std::filesystem::path workspace_root_of(const std::filesystem::path& data_file) {
    if (!data_file.has_parent_path()) return {};
    const auto metadata = data_file.parent_path();
    if (!metadata.has_parent_path()) return {};
    return metadata.parent_path();
}

std::string resolve_workspace_path(const std::filesystem::path& root, std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    std::string full = path_to_text(root);
    size_t at = 0;
    while (at <= path.size()) {
        const size_t end = path.find_first_of("/\\", at);
        const std::string_view piece =
            path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!piece.empty()) {
            if (!full.empty() && full.back() != '/') full += '/';
            full += piece;
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return full;
}

}  // namespace quillmark::legacy
