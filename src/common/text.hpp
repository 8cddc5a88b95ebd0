#pragma once
// Text helpers that count characters (Unicode code points) rather than bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

// The first n code points of a UTF-8 text (the whole text when it is shorter); never splits a
// character. Bytes that do not form valid UTF-8 count as one character each.
std::string take_chars(std::string_view text, std::size_t n);

// Removes Unicode white space (the White_Space property) from both ends.
std::string trim(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

}  // namespace quillmark
