/*
 * Checks the text helpers against tables of inputs and expected results: cutting to a number of
 * characters, trimming, testing for well-formed UTF-8 and replacing what is not. Each test walks
 * its own table and prints the input of a failing row, so a new case is one more row. Every table
 * holds malformed bytes beside good text, since the helpers have to cope with both.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(TakeChars, CountsCodePointsNotBytes) {
    const std::string mixed = "a\u00F1b\U0001F600c";  // a, ñ, b, an emoji, c
    const struct {
        std::string text;
        std::size_t n;
        std::string expected;
    } cases[] = {
        {mixed, 4, "a\u00F1b\U0001F600"},
        {mixed, 3, "a\u00F1b"},
        {mixed, 5, mixed},
        {mixed, 50, mixed},
        {mixed, 0, ""},
        {"", 3, ""},
        {"\u65E5\u672C\u8A9E", 2, "\u65E5\u672C"},
        {"ab\xFF"
         "cd",
         3, "ab\xFF"},  // a stray byte counts as one character
    };
    for (const auto& c : cases) EXPECT_EQ(take_chars(c.text, c.n), c.expected) << c.text;
    // The first four characters take 1 + 2 + 1 + 4 bytes, so a count of 4 gives 8 bytes.
    EXPECT_EQ(take_chars(mixed, 4).size(), 8u);
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"  Call the bank ", "Call the bank"},
        {"\t\r\n x \v\f", "x"},
        {"\u00A0\u3000\u2003x y\u2028\u0085\u202F", "x y"},
        {"   ", ""},
        {"", ""},
        {"a  b", "a  b"},
        {" x\U0001F600\u3000", "x\U0001F600"},
        {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not white space
        {" \xFF ", "\xFF"},
        {"x\xC2", "x\xC2"},  // a cut sequence at the end stays
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.expected) << c.text;
}

TEST(Utf8, ChecksWellFormedness) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"a\u00F1\U0001F600\u20AC", true},
        {"", true},
        {"\xFF", false},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\x80", false},              // stray continuation
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

// U+FFFD takes three bytes in UTF-8, so each replaced byte makes the result two bytes longer: the
// 5 bytes of \xFF and " tea" become 7. The surrogate row has one three-byte sequence and still
// expects three replacements.
TEST(Utf8, ReplacesEveryInvalidByte) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a\u00F1\U0001F600", "a\u00F1\U0001F600"},
        {"\xFF tea", "\uFFFD tea"},
        {"x\xE2\x82", "x\uFFFD\uFFFD"},  // a cut sequence: each byte
        {"\xC0\xAF/", "\uFFFD\uFFFD/"},  // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace_invalid_utf8(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quillmark
