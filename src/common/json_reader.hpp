#pragma once
// The one strict JSON reader for everything that comes from outside: protocol messages, the legacy
// workspace files and the assistant relay's answers. Unlike a lenient parser it reports the first
// fault with a fixed description and the line and column where reading stopped, so the texts can be
// shown to users and clients as they are.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace quillmark {

// At most this many nested arrays and objects; the outermost counts as level 1.
inline constexpr int JSON_MAX_DEPTH = 127;

// The first fault in a JSON text. what() reads "<description> at line <line> column <column>".
// The column counts bytes from 1 on its line: the byte where reading stopped, or the line's length
// when the text ended too early.
class JsonSyntaxError : public Error {
  public:
    JsonSyntaxError(std::string description, std::size_t line, std::size_t column);

    const std::string& description() const { return description_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

  private:
    std::string description_;
    std::size_t line_;
    std::size_t column_;
};

// Reads exactly one JSON value (RFC 8259, white space allowed around it). Integers without fraction
// and exponent become unsigned 64-bit when not negative and in range, signed 64-bit when negative
// and in range, otherwise doubles (negative zero included); a key given twice keeps its last value;
// strings must decode to valid Unicode. Throws JsonSyntaxError on the first fault.
nlohmann::json read_json(std::string_view text);

// The same, with the first fault returned instead of thrown: for text that is often malformed, such
// as a protocol client's lines, where a throw would cost more than the reading.
std::variant<nlohmann::json, JsonSyntaxError> read_json_or_fault(std::string_view text);

}  // namespace quillmark
