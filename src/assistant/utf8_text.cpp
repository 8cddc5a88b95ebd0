/*
 * Validates, trims and repairs UTF-8 with the same loop over decode_at, which reports one
 * character or one invalid stretch per step. A step takes at least one byte, so the loops end.
 * When a sequence breaks off, the byte that broke it is left for the next step, so a valid
 * character after it survives.
 */
#include "assistant/utf8_text.hpp"

#include <cstddef>

namespace quillmark::assistant {
namespace {

struct Decoded {
    // Zero when invalid, which is also a real character, so test valid first.
    char32_t code_point;
    std::size_t length;  // bytes taken: the whole character, or the maximal invalid prefix
    bool valid;
};

// Needs at to be below text.size(). For E2 82 AC the lead gives 2, the next byte 0x82 and the last
// 0x20AC, with length 3.
Decoded decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t continuation = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
    // C0 and C1 could only start overlong forms, so they fall through to the invalid branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {0, 1, false};
    }
    std::size_t length = 1;
    for (; length <= continuation; ++length) {
        // Text ending inside a character yields the bytes present: a final E2 82 is invalid with
        // length 2.
        if (at + length >= text.size()) return {0, length, false};
        const auto byte = static_cast<unsigned char>(text[at + length]);
        if (byte < low || byte > high) return {0, length, false};
        // The narrowed range applies to the first continuation byte only.
        low = 0x80;
        high = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, length, true};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_at(text, at);
        if (!d.valid) return false;
        at += d.length;
    }
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = text.size(), end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_at(text, at);
        if (!d.valid || !is_white_space(d.code_point)) {
            // begin equal to the size means nothing has been kept yet. For "  a b " begin becomes
            // 2 and end 5, giving "a b"; blank text leaves end at 0 and yields an empty view.
            if (begin == text.size()) begin = at;
            end = at + d.length;
        }
        at += d.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    // Only a first guess, since a replacement takes three bytes and may stand for a single one.
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded d = decode_at(bytes, at);
        if (d.valid)
            out.append(bytes.substr(at, d.length));
        else
            out.append("\xEF\xBF\xBD");
        at += d.length;
    }
    return out;
}

}  // namespace quillmark::assistant
