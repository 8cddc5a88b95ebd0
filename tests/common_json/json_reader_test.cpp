/*
 * Pins down which texts read_json accepts, what values it builds and the exact wording of its
 * errors. Broken texts go through fault_of, which turns the thrown JsonSyntaxError into a string,
 * so that message, line and column are compared in one go. Good texts are compared as values, by
 * kind, printed form or decoded bytes.
 */
#include "common/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;
using quillmark::JsonSyntaxError;
using quillmark::read_json;

struct FaultCase {
    std::string text;
    std::string message;
};

// A text that parses gives "(no fault)", which matches no expected message, so wrongly accepted
// input shows up as a mismatch. Exceptions of other types are not caught here and fail the test.
std::string fault_of(const std::string& text) {
    try {
        read_json(text);
    } catch (const JsonSyntaxError& e) {
        return e.what();
    }
    return "(no fault)";
}

TEST(JsonReader, FaultsNameTheFirstFaultWithLineAndColumn) {
    // In the row "[1e308,10e308]" the first number still fits a double, whose largest value is
    // about 1.8e308; the second is 1e309 and does not. The error points at its last digit, column
    // 13.
    const FaultCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", "EOF while parsing an object at line 1 column 7"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\", "EOF while parsing a string at line 1 column 3"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"hello", "expected value at line 1 column 1"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulL", "expected ident at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[,1]", "expected value at line 1 column 2"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
        {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"a\tb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400 ", "number out of range at line 1 column 6"},
        // A long leading fraction must not hide an exponent that is still too large (1e349).
        {"0.000000000000000000000000000000000000000000000000001e400",
         "number out of range at line 1 column 57"},
        {"[1e308,10e308]", "number out of range at line 1 column 13"},
        {"+1", "expected value at line 1 column 1"},
        {"{\"id\":1} x", "trailing characters at line 1 column 10"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"[1,\n 2,\n x]", "expected value at line 3 column 2"},
        {"{\n", "EOF while parsing an object at line 2 column 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fault_of(c.text), c.message) << "text: " << c.text;
    }
}

// Whole numbers stay exact up to 2^64 - 1, or down to -2^63 when negative; one step further they
// become doubles and are rounded. "-0" is a double because an integer cannot keep the sign of
// zero. A fraction or exponent makes a double even of a whole value, and 1e-400 sinks to 0.0 where
// 1e400 is an error.
TEST(JsonReader, NumbersKeepTheirKind) {
    struct NumberCase {
        std::string text;
        json::value_t kind;
        std::string written;
    };
    const NumberCase cases[] = {
        {"0", json::value_t::number_unsigned, "0"},
        {"18446744073709551615", json::value_t::number_unsigned, "18446744073709551615"},
        {"18446744073709551616", json::value_t::number_float, "1.8446744073709552e+19"},
        {"-1", json::value_t::number_integer, "-1"},
        {"-9223372036854775808", json::value_t::number_integer, "-9223372036854775808"},
        {"-9223372036854775809", json::value_t::number_float, "-9.223372036854776e+18"},
        {"-0", json::value_t::number_float, "-0.0"},
        {"1.50", json::value_t::number_float, "1.5"},
        {"12.0", json::value_t::number_float, "12.0"},
        {"1.2e1", json::value_t::number_float, "12.0"},
        {"1e-400", json::value_t::number_float, "0.0"},
    };
    for (const auto& c : cases) {
        const json value = read_json(c.text);
        // The printed text alone would not do: a signed and an unsigned 0 both print as "0".
        EXPECT_EQ(value.type(), c.kind) << c.text;
        EXPECT_EQ(value.dump(), c.written) << c.text;
    }
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
    EXPECT_EQ(read_json(R"("a\"\\\/\b\f\n\r\t")").get<std::string>(), "a\"\\/\b\f\n\r\t");
    // The pair d83d, de00 joins to 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, the last four bytes
    // expected.
    EXPECT_EQ(read_json(R"("\u00e9\u20AC\ud83d\ude00")").get<std::string>(),
              "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(read_json("\"caf\xc3\xa9 \xe3\x80\x80\"").get<std::string>(),
              "caf\xc3\xa9 \xe3\x80\x80");
    // The length is given because a plain "\0" literal would make an empty string.
    EXPECT_EQ(read_json(R"("\u0000")").get<std::string>(), std::string(1, '\0'));
}

TEST(JsonReader, LastDuplicateKeyWinsAndWhiteSpaceIsAllowed) {
    EXPECT_EQ(read_json(" \t\r\n{\"id\":1,\"id\":2}\r\n"), json({{"id", 2}}));
    EXPECT_EQ(read_json("[true,false,null,{}]"), json::parse("[true,false,null,{}]"));
}

TEST(JsonReader, NestingStopsAtTheHundredTwentyEighthLevel) {
    const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_NO_THROW(read_json(deep_ok));
    // The brackets fill columns 1 to 127, and the brace at column 128 opens the level too many:
    // objects and arrays share one count.
    const std::string too_deep = std::string(127, '[') + "{\"a\":" + "1}" + std::string(127, ']');
    EXPECT_EQ(fault_of(too_deep), "recursion limit exceeded at line 1 column 128");
    // The object's opening takes 5 columns and is level 1; 126 brackets reach level 127 at column
    // 131, and the next one fails at 132.
    const std::string mixed = "{\"a\":" + std::string(126, '[') + "[" + std::string(127, ']') + "}";
    EXPECT_EQ(fault_of(mixed), "recursion limit exceeded at line 1 column 132");
}

}  // namespace
