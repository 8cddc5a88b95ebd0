/*
 * Writes JSON token by token into a chain of memory blocks. A key or value first settles what must
 * stand before it (a comma, a line break, or nothing when it follows its key) from a stack with
 * one flag per open container, and then its token goes out, escaped a second time when the whole
 * text is to sit inside another JSON string. Text written beforehand bypasses that escaping and is
 * moved in as whole blocks. The caller must pair every begin with its end and follow each key with
 * one value.
 */
#include "common/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/text.hpp"

namespace quillmark {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr std::size_t INDENT_STEP = 2;

// The bytes JSON text escapes: '"', '\\' and the control characters.
constexpr std::array<bool, 256> ESCAPED = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// The cast matters where plain char is signed: a UTF-8 byte such as 0xC3 would otherwise be a
// negative index.
bool needs_escape(char c) {
    return ESCAPED[static_cast<unsigned char>(c)];
}

// Appends the text with the JSON writer's escapes: '"', '\\' and the control characters, the five
// with short forms as such and the others as \u00 and two lower-case hexadecimal digits.
template <class Text>
void append_escaped(Text& out, std::string_view text) {
    // Start of the stretch not yet written. Bytes that need no escape are appended a stretch at a
    // time, so a, line feed, b goes out in three appends: a, the two-character escape, b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!needs_escape(text[i])) continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[6] = {'\\', static_cast<char>(c), 0, 0, 0, 0};
        std::size_t length = 2;
        switch (c) {
            case '\b':
                escape[1] = 'b';
                break;
            case '\t':
                escape[1] = 't';
                break;
            case '\n':
                escape[1] = 'n';
                break;
            case '\f':
                escape[1] = 'f';
                break;
            case '\r':
                escape[1] = 'r';
                break;
            // The byte itself is already the second character of the escape.
            case '"':
            case '\\':
                break;
            default:
                escape[1] = 'u';
                escape[2] = escape[3] = '0';
                escape[4] = HEX_DIGITS[c >> 4];
                escape[5] = HEX_DIGITS[c & 0x0F];
                length = 6;
        }
        out.append(std::string_view(escape, length));
    }
    out.append(text.substr(run));
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Fills the open block to its limit before starting another: with 65536-byte blocks and 65530
// bytes used, a 10-byte text leaves 6 bytes here and 4 in a new block. A cut may fall inside a
// UTF-8 character, so a single block need not be valid text by itself.
void TextBlocks::append_across(std::string_view text) {
    while (!text.empty()) {
        if (!last_is_own_ || blocks_.back().size() >= block_size_) {
            // The cap keeps an unbounded block size from being reserved literally; such a block
            // grows as a string does.
            blocks_.emplace_back().reserve(std::min(block_size_, DEFAULT_BLOCK));
            last_is_own_ = true;
        }
        std::string& last = blocks_.back();
        const std::size_t room = std::min(text.size(), block_size_ - last.size());
        last.append(text.data(), room);
        text.remove_prefix(room);
    }
}

void TextBlocks::append(TextBlocks&& other) {
    for (std::string& block : other.blocks_) {
        if (!block.empty()) blocks_.push_back(std::move(block));
    }
    // A block moved in may be larger than this text's limit, and the room left is an unsigned
    // subtraction, so such a block must not count as open for writing.
    last_is_own_ = last_is_own_ && other.blocks_.empty();
    other.blocks_.clear();
}

void TextBlocks::adopt(std::string block) {
    if (block.empty()) return;
    blocks_.push_back(std::move(block));
    last_is_own_ = false;
}

std::size_t TextBlocks::size() const {
    std::size_t total = 0;
    for (const std::string& block : blocks_) total += block.size();
    return total;
}

std::string TextBlocks::take_string() && {
    if (blocks_.size() == 1) return std::move(blocks_.front());
    std::string whole;
    whole.reserve(size());
    for (const std::string& block : blocks_) whole += block;
    return whole;
}

void JsonText::put(std::string_view text) {
    if (quoted_) {
        append_escaped(out_, text);
    } else {
        out_.append(text);
    }
}

void JsonText::put_string(std::string_view text) {
    // The token is built in full first, since its own quotation marks need the second escape too:
    // the name a ends up as \"a\".
    if (quoted_) {
        scratch_.assign(1, '"');
        append_escaped(scratch_, text);
        scratch_ += '"';
        append_escaped(out_, scratch_);
    } else {
        out_.append("\"");
        append_escaped(out_, text);
        out_.append("\"");
    }
}

void JsonText::new_line() {
    static constexpr std::string_view SPACES = "\n                                ";
    std::size_t spaces = open_.size() * INDENT_STEP;
    // The line feed goes through put as well, so in a quoted text it becomes a backslash and n.
    // Indentation deeper than the constant holds is added in pieces by the loop.
    put(SPACES.substr(0, 1 + std::min(spaces, SPACES.size() - 1)));
    for (spaces -= std::min(spaces, SPACES.size() - 1); spaces > 0;) {
        const std::size_t some = std::min(spaces, SPACES.size() - 1);
        put(SPACES.substr(1, some));
        spaces -= some;
    }
}

void JsonText::next_entry() {
    if (open_.empty()) return;
    // The flag is false until the first entry, which therefore gets no comma.
    if (open_.back()) put(',');
    open_.back() = true;
    if (indented_) new_line();
}

void JsonText::begin_value() {
    // The key has already written the separator for this pair, so its value adds none.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    next_entry();
}

void JsonText::close(char bracket) {
    const bool had_entries = open_.back();
    // Popped before the line break, so the bracket is indented like the line that opened the
    // container. An empty container stays on one line as {} or [].
    open_.pop_back();
    if (had_entries && indented_) new_line();
    put(bracket);
}

void JsonText::begin_object() {
    begin_value();
    put('{');
    open_.push_back(false);
}

void JsonText::end_object() {
    close('}');
}

void JsonText::begin_array() {
    begin_value();
    put('[');
    open_.push_back(false);
}

void JsonText::end_array() {
    close(']');
}

void JsonText::key(std::string_view name) {
    next_entry();
    put_string(name);
    put(indented_ ? ": " : ":");
    after_key_ = true;
}

void JsonText::value(std::string_view text) {
    begin_value();
    // The cheap ASCII test spares most plain text the full UTF-8 check. The library's dump brings
    // its own quotation marks, hence put and not put_string.
    if (!is_ascii(text) && !is_valid_utf8(text)) {
        // The library's own replacement of what is not UTF-8, so the bytes stay its bytes.
        put(nlohmann::json(std::string(text))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    put_string(text);
}

void JsonText::value(int64_t number) {
    begin_value();
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonText::value(uint64_t number) {
    begin_value();
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonText::value(bool flag) {
    begin_value();
    put(flag ? "true" : "false");
}

void JsonText::value(double number) {
    // Tested before begin_value, because the null overload calls it itself and a second call would
    // write a second comma.
    if (!std::isfinite(number)) return value(nullptr);
    begin_value();
    // The library's own shortest form ("3.0" for a whole value), so the digits are its digits.
    char digits[64];
    const char* end = nlohmann::detail::to_chars(std::begin(digits), std::end(digits), number);
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonText::written_value(TextBlocks&& json_text) {
    begin_value();
    out_.append(std::move(json_text));
}

void JsonText::written_string(TextBlocks&& inside) {
    begin_value();
    // Quotation marks go straight to the output, as the moved text does, without the second
    // escape.
    out_.append("\"");
    out_.append(std::move(inside));
    out_.append("\"");
}

void JsonText::value(std::nullptr_t) {
    begin_value();
    put("null");
}

}  // namespace quillmark
