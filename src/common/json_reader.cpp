/*
 * Parses a JSON text by recursive descent into an nlohmann value, or reports the first fault with
 * its line and column. read_json_or_fault runs one Reader over the text and returns the value or
 * the fault; read_json calls it and throws the fault instead. Inside the Reader a single position
 * moves forward through the text, and the functions for values, containers, strings and numbers
 * each leave it just after what they read. Line and column are worked out only once a fault is
 * asked for, so reading itself keeps no line count.
 */
#include "common/json_reader.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

namespace quillmark {

// The base class is initialised before the members, so the message is built from the description
// before that is moved away.
JsonSyntaxError::JsonSyntaxError(std::string description, std::size_t line, std::size_t column)
    : Error(description + " at line " + std::to_string(line) + " column " + std::to_string(column)),
      description_(std::move(description)),
      line_(line),
      column_(column) {}

namespace {

using json = nlohmann::json;

// The choice depends on what is due next: "[1" ends in an open list, but "[1," ends where a value
// must follow and gets this text.
constexpr const char* EOF_VALUE = "EOF while parsing a value";
constexpr const char* EOF_LIST = "EOF while parsing a list";
constexpr const char* EOF_OBJECT = "EOF while parsing an object";
constexpr const char* EOF_STRING = "EOF while parsing a string";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point must be no surrogate and at most U+10FFFF, which read_unicode_escape ensures. For
// example, U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the well-formed UTF-8 sequence starting at text[i] (a byte >= 0x80), or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2. A stray
    // continuation byte matches no range and ends in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the later bytes are read. A sequence cut off by the end of the text
    // therefore counts as malformed, not as an early end.
    if (i + len > text.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return len;
}

// Reads without throwing: every step returns false once a fault is recorded, and reading stops
// there. A protocol client may send malformed lines all day; a throw for each would cost more than
// the reading.
class Reader {
  public:
    // Keeps only a view, so the text must outlive the Reader.
    explicit Reader(std::string_view text) : text_(text) {}

    // Any kind of value may stand at the top level, and an empty or blank text fails in
    // read_value. After a failure `value` may hold a partly built result.
    bool read_document(json& value) {
        skip_white_space();
        if (!read_value(0, value)) return false;
        skip_white_space();
        if (pos_ < text_.size()) return fail_at(pos_, "trailing characters");
        return true;
    }

    // The recorded fault, once read_document has returned false.
    JsonSyntaxError fault() const {
        const std::size_t at = fault_at_eof_ ? text_.size() : fault_at_;
        const auto [line, line_start] = line_of(at);
        // At the end of the text the column is the length of the last line.
        const std::size_t column = at - line_start + (fault_at_eof_ ? 0 : 1);
        return JsonSyntaxError(fault_description_, line, column);
    }

  private:
    std::string_view text_;
    // Index of the next unread byte; it never passes the end of the text.
    std::size_t pos_ = 0;
    // Points to a string constant, so recording a fault allocates nothing.
    const char* fault_description_ = nullptr;
    // Has no meaning when fault_at_eof_ is set.
    std::size_t fault_at_ = 0;
    bool fault_at_eof_ = false;

    bool at_end() const { return pos_ >= text_.size(); }
    // Does no bounds check: the caller must have ruled out at_end() first.
    char peek() const { return text_[pos_]; }

    // The line of the byte with index `at` and the index at which that line starts.
    std::pair<std::size_t, std::size_t> line_of(std::size_t at) const {
        std::size_t line = 1, line_start = 0;
        // A line feed counts as part of the line it ends, so a fault at the line feed itself is
        // reported on that line.
        for (std::size_t i = 0; i < at; ++i) {
            if (text_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        return {line, line_start};
    }

    // A fault at the byte with index `at`; false, for the caller to return.
    bool fail_at(std::size_t at, const char* description) {
        fault_description_ = description;
        fault_at_ = at;
        return false;
    }

    // The text ended too early.
    bool fail_eof(const char* description) {
        fault_description_ = description;
        fault_at_eof_ = true;
        return false;
    }

    void skip_white_space() {
        while (!at_end()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // Every branch that succeeds assigns `out`.
    bool read_value(int depth, json& out) {
        if (at_end()) return fail_eof(EOF_VALUE);
        switch (peek()) {
            case '{':
                // Only containers raise the depth, and they hand their own depth on to their
                // members: the inner array of "[[1]]" is read at depth 2.
                return read_object(depth + 1, out);
            case '[':
                return read_array(depth + 1, out);
            case '"': {
                std::string text;
                if (!read_string_text(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't':
                // Assigned before the word is checked, so a misspelt literal leaves a value
                // behind; the caller must go by the result, not by `out`.
                out = true;
                return read_literal("true");
            case 'f':
                out = false;
                return read_literal("false");
            case 'n':
                out = nullptr;
                return read_literal("null");
            default:
                // A number can't start with a plus sign or a point, so "+1" and ".5" are faults at
                // their first byte.
                if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return read_number(out);
                return fail_at(pos_, "expected value");
        }
    }

    // The fault is at the first wrong letter: index 2 in "trye". What follows the word is left to
    // the caller, so "truex" fails as trailing characters.
    bool read_literal(std::string_view word) {
        for (char expected : word) {
            if (at_end()) return fail_eof(EOF_VALUE);
            if (peek() != expected) return fail_at(pos_, "expected ident");
            ++pos_;
        }
        return true;
    }

    // Called before the bracket is consumed, so the fault points at the one that nests too deep.
    // The limit also bounds the recursion and with it the stack use.
    bool check_depth(int depth) {
        return depth <= JSON_MAX_DEPTH || fail_at(pos_, "recursion limit exceeded");
    }

    bool read_object(int depth, json& object) {
        if (!check_depth(depth)) return false;
        ++pos_;  // '{'
        object = json::object();
        skip_white_space();
        if (at_end()) return fail_eof(EOF_OBJECT);
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        // One buffer serves all the keys of the object; read_string_text empties it each time.
        std::string key;
        while (true) {
            // Both ways to this point, from the opening brace and from a comma, have already
            // checked for the end of the text.
            if (peek() != '"') return fail_at(pos_, "key must be a string");
            if (!read_string_text(key)) return false;
            skip_white_space();
            if (at_end()) return fail_eof(EOF_OBJECT);
            if (peek() != ':') return fail_at(pos_, "expected `:`");
            ++pos_;
            // The value is read straight into the slot that object[key] finds or creates, so
            // nested values need no move afterwards.
            skip_white_space();
            // A repeated key keeps its last value.
            if (!read_value(depth, object[key])) return false;
            skip_white_space();
            if (at_end()) return fail_eof(EOF_OBJECT);
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return fail_at(pos_, "expected `,` or `}`");
            ++pos_;
            skip_white_space();
            if (at_end()) return fail_eof(EOF_OBJECT);
            if (peek() == '}') return fail_at(pos_, "trailing comma");
        }
    }

    bool read_array(int depth, json& array) {
        if (!check_depth(depth)) return false;
        ++pos_;  // '['
        array = json::array();
        skip_white_space();
        if (at_end()) return fail_eof(EOF_LIST);
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            // A null placeholder is added first and the element is read into it in place. The
            // reference stays valid because this array doesn't grow until that element is
            // finished.
            array.push_back(nullptr);
            if (!read_value(depth, array.back())) return false;
            skip_white_space();
            if (at_end()) return fail_eof(EOF_LIST);
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return fail_at(pos_, "expected `,` or `]`");
            ++pos_;
            skip_white_space();
            if (at_end()) return fail_eof(EOF_VALUE);
            if (peek() == ']') return fail_at(pos_, "trailing comma");
        }
    }

    // Four hex digits after "\u", their value in `value`; pos_ is left after them.
    bool read_hex4(uint32_t& value) {
        // Each digit shifts the earlier ones by four bits: "00e9" runs through 0, 0, 14 and 233,
        // which is U+00E9.
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail_eof(EOF_STRING);
            const int digit = hex_digit(peek());
            if (digit < 0) return fail_at(pos_, "invalid escape");
            value = value * 16 + static_cast<uint32_t>(digit);
            ++pos_;
        }
        return true;
    }

    bool read_unicode_escape(std::string& out) {
        uint32_t cp = 0;
        if (!read_hex4(cp)) return false;
        // A trailing surrogate can't come first. The position is already past the four digits, so
        // the fault is put on the last of them.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(pos_ - 1, "invalid unicode code point");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A leading surrogate must be followed at once by an escaped trailing one.
            for (char expected : {'\\', 'u'}) {
                if (at_end()) return fail_eof(EOF_STRING);
                if (peek() != expected) return fail_at(pos_, "unexpected end of hex escape");
                ++pos_;
            }
            uint32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF)
                return fail_at(pos_ - 1, "lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        return true;
    }

    // The string that starts at pos_, decoded into `out`.
    bool read_string_text(std::string& out) {
        ++pos_;  // opening quote
        out.clear();
        while (true) {
            // Copy the plain run at once; most strings have no escapes.
            const std::size_t run_start = pos_;
            while (!at_end()) {
                // The cast matters where char is signed: bytes from 0x80 up would be negative and
                // pass for control characters.
                const auto c = static_cast<unsigned char>(peek());
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++pos_;
            }
            out.append(text_.substr(run_start, pos_ - run_start));
            if (at_end()) return fail_eof(EOF_STRING);
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Control characters are accepted only as escapes. The byte 0x7F is not among them and
            // is copied as it stands.
            if (c < 0x20) {
                return fail_at(pos_,
                               "control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c >= 0x80) {
                const std::size_t len = utf8_sequence_length(text_, pos_);
                if (len == 0) return fail_at(pos_, "invalid unicode code point");
                // The sequence has been checked as a whole, so its bytes are copied unchanged and
                // the loop goes back to looking for a plain run.
                out.append(text_.substr(pos_, len));
                pos_ += len;
                continue;
            }
            ++pos_;  // backslash
            if (at_end()) return fail_eof(EOF_STRING);
            const char e = peek();
            // Moves past the escape letter before the switch, so read_unicode_escape starts at the
            // first hex digit and the default case steps back one byte for its fault.
            ++pos_;
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    if (!read_unicode_escape(out)) return false;
                    break;
                default:
                    return fail_at(pos_ - 1, "invalid escape");
            }
        }
    }

    bool digit_here() const { return !at_end() && peek() >= '0' && peek() <= '9'; }

    // One or more digits; a missing digit is a fault at that byte.
    bool read_digits() {
        // "1." at the end of the text is an early end, while "1.x" is an invalid number at the x.
        if (at_end()) return fail_eof(EOF_VALUE);
        if (!digit_here()) return fail_at(pos_, "invalid number");
        while (digit_here()) ++pos_;
        return true;
    }

    bool read_number(json& out) {
        const std::size_t start = pos_;
        const bool negative = peek() == '-';
        if (negative) ++pos_;
        if (at_end()) return fail_eof(EOF_VALUE);
        // A leading zero must stand alone before the point or exponent: "0.5" is read, "01" fails
        // at its second digit.
        if (peek() == '0') {
            ++pos_;
            if (digit_here()) return fail_at(pos_, "invalid number");
        } else if (!read_digits()) {
            return false;
        }
        const std::size_t integer_end = pos_;
        bool integral = true;
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (!read_digits()) return false;
            integral = false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!read_digits()) return false;
            integral = false;
        }
        const std::string_view digits = text_.substr(start, pos_ - start);

        if (integral) {
            // from_chars accepts no minus sign for an unsigned type, so the sign is skipped here
            // and applied below.
            const std::size_t magnitude_start = negative ? start + 1 : start;
            uint64_t magnitude = 0;
            const auto [end, ec] = std::from_chars(text_.data() + magnitude_start,
                                                   text_.data() + integer_end, magnitude);
            (void)end;
            if (ec == std::errc()) {
                constexpr uint64_t min_magnitude = uint64_t{1} << 63;
                // Kept unsigned, so whole numbers up to 18446744073709551615 stay exact;
                // read_int64 then reports those above the signed range as too large.
                if (!negative) {
                    out = magnitude;
                    return true;
                }
                if (magnitude != 0 && magnitude <= min_magnitude) {
                    // The magnitude 2^63 has no positive int64_t counterpart, so negating it would
                    // overflow; the smallest integer is named directly.
                    out = magnitude == min_magnitude ? std::numeric_limits<int64_t>::min()
                                                     : -static_cast<int64_t>(magnitude);
                    return true;
                }
            }
            // Negative zero and integers beyond 64 bits fall through to a double.
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        (void)end;
        // from_chars reports too large and too small numbers with the same code and leaves `value`
        // unchanged, so the text itself has to tell them apart: "1e400" is a fault, "1e-400" reads
        // as zero.
        if (ec == std::errc::result_out_of_range) {
            if (overflows(digits)) return fail_at(pos_ - 1, "number out of range");
            value = negative ? -0.0 : 0.0;  // too small for a double: it reads as zero
        } else if (ec != std::errc()) {
            return fail_at(pos_ - 1, "invalid number");
        }
        out = value;
        return true;
    }

    // Whether a number that a double cannot hold is too large (rather than too small): its decimal
    // exponent, counted from the first significant digit, is positive.
    static bool overflows(std::string_view number) {
        // Works on the text alone. "0.001e400" has no leading digits, two zeros after the point
        // and exponent 400, so the magnitude is 398: too large. "123e-400" has three leading
        // digits, so it is -397: too small.
        int64_t leading = 0;  // digits before the point, minus leading zeros
        bool significant = false;
        int64_t zeros_after_point = 0;
        std::size_t i = number.front() == '-' ? 1 : 0;
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            if (number[i] != '0') significant = true;
            if (significant) ++leading;
        }
        if (i < number.size() && number[i] == '.') {
            for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
                if (!significant && leading == 0) {
                    if (number[i] == '0') {
                        ++zeros_after_point;
                    } else {
                        significant = true;
                    }
                }
            }
        }
        int64_t exponent = 0;
        if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
            // A byte is sure to follow, because read_number has already required a digit in the
            // exponent.
            ++i;
            bool negative_exponent = false;
            if (number[i] == '+' || number[i] == '-') negative_exponent = number[i++] == '-';
            for (; i < number.size(); ++i) {
                // Digits stop counting once the exponent reaches 1,000,000,000, so it stays below
                // 10,000,000,000 and an exponent of any length can't overflow the integer.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (number[i] - '0');
            }
            if (negative_exponent) exponent = -exponent;
        }
        // The sign alone decides, since only numbers outside the range of a double get here, and
        // those lie far from 1 on either side.
        const int64_t magnitude = leading > 0 ? leading + exponent : exponent - zeros_after_point;
        return magnitude > 0;
    }
};

}  // namespace

std::variant<nlohmann::json, JsonSyntaxError> read_json_or_fault(std::string_view text) {
    Reader reader(text);
    json value;
    // The partly read value is dropped here; a caller gets either a complete value or the fault.
    if (!reader.read_document(value)) return reader.fault();
    return value;
}

nlohmann::json read_json(std::string_view text) {
    auto read = read_json_or_fault(text);
    // The fault is moved out of the local variant; as it derives from Error, a handler for Error
    // catches it too.
    if (auto* fault = std::get_if<JsonSyntaxError>(&read)) throw std::move(*fault);
    return std::get<json>(std::move(read));
}

}  // namespace quillmark
