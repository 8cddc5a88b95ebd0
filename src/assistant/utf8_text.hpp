#pragma once
// UTF-8 text as the assistant reads it from the environment, the page and the relay: validity,
// trimming by the Unicode White_Space property, and lossy repair of bytes that are not UTF-8.
#include <string>
#include <string_view>

namespace quillmark::assistant {

bool is_valid_utf8(std::string_view text);

// Drops every White_Space character (spaces, tabs, line breaks, no-break and other Unicode spaces)
// from both ends; bytes that are not UTF-8 count as text, never as space.
std::string_view trim_white_space(std::string_view text);

// Replaces each maximal invalid byte sequence with U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace quillmark::assistant
