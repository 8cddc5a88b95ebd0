/*
 * Reads UTF-8 one code point at a time through a single decoder that gives a character and its
 * byte length, or 0 for bytes that form no valid sequence. The public functions differ in what
 * they do with that 0: taking characters counts the byte as one, trimming stops there, validation
 * fails, and replacement writes U+FFFD and moves on by one byte. Nothing is kept between calls.
 */
#include "common/text.hpp"

#include <cstdint>

namespace quillmark {

namespace {

// Decodes the well-formed UTF-8 sequence at `pos`; returns its length, or 0 when the bytes there
// are not a valid sequence.
std::size_t decode(std::string_view text, std::size_t pos, char32_t& out) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass
    // the ASCII test below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read before any bounds check, so `pos` must be below text.size().
    const unsigned char lead = byte(pos);
    std::size_t length;
    char32_t value;
    char32_t min;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, which is below the 0x80 a two-byte
    // sequence must reach.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    out = value;
    return length;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::string take_chars(std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < n && pos < text.size(); ++taken) {
        char32_t c;
        const std::size_t length = decode(text, pos, c);
        pos += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, pos));
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c;
        const std::size_t length = decode(text, begin, c);
        if (length == 0 || !is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character: at most four bytes, past continuations.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        char32_t c;
        const std::size_t length = decode(text, start, c);
        // The character must end exactly at `end`. A space followed by a stray 0x80 decodes to
        // length 1 where 2 is needed, so trimming stops and keeps both.
        if (length != end - start || !is_white_space(c)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c;
        const std::size_t length = decode(text, pos, c);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c;
        const std::size_t length = decode(text, pos, c);
        if (length == 0) {
            out += "\uFFFD";
            ++pos;
        } else {
            out += text.substr(pos, length);
            pos += length;
        }
    }
    return out;
}

}  // namespace quillmark
