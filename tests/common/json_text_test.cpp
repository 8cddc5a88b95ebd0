/*
 * Checks that JsonText writes the same bytes as the JSON library's dump, and that TextBlocks holds
 * text in blocks of bounded size. Values go from a library tree through write() into a JsonText,
 * which fills a TextBlocks, and take_string() joins the blocks for comparison. Records and pairs
 * of texts run one set of calls against two outputs, and spliced texts must come out as they went
 * in.
 */
#include "common/json_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quillmark {
namespace {

using nlohmann::json;

// Writes a parsed value through the text writer, member by member.
void write(JsonText& out, const json& value) {
    switch (value.type()) {
        case json::value_t::object:
            out.begin_object();
            for (const auto& [key, member] : value.items()) {
                out.key(key);
                write(out, member);
            }
            out.end_object();
            break;
        case json::value_t::array:
            out.begin_array();
            for (const json& element : value) write(out, element);
            out.end_array();
            break;
        case json::value_t::string:
            out.value(value.get_ref<const std::string&>());
            break;
        // Signed and unsigned stay apart because the largest uint64_t, 18446744073709551615, does
        // not fit an int64_t.
        case json::value_t::number_integer:
            out.value(value.get<int64_t>());
            break;
        case json::value_t::number_unsigned:
            out.value(value.get<uint64_t>());
            break;
        case json::value_t::number_float:
            out.value(value.get<double>());
            break;
        case json::value_t::boolean:
            out.value(value.get<bool>());
            break;
        default:
            out.value(nullptr);
    }
}

std::string written(const json& value, JsonText::Layout layout, bool quoted,
                    std::size_t block = TextBlocks::DEFAULT_BLOCK) {
    TextBlocks text(block);
    JsonText out(text, layout, quoted);
    write(out, value);
    return std::move(text).take_string();
}

// An indent of -1 gives the compact form. The replace handler puts U+FFFD where bytes are not
// valid UTF-8; the library's default handler would throw on the invalid strings below.
std::string library_text(const json& value, int indent) {
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// The writer gives the library's own bytes in all three forms: compact, indented, and indented as
// the inside of a JSON string; also when the text spills over many small blocks.
TEST(JsonText, WritesTheLibrarysBytes) {
    const double inf = std::numeric_limits<double>::infinity();
    const json values[] = {
        json::object(),
        json::array(),
        json::parse(R"({"a":{},"b":[],"c":[[]],"d":[{}],"e":{"f":{"g":[1,[2,{"h":null}]]}}})"),
        json::array({true, false, nullptr, "", json::object(), json::array({json::array()})}),
        json{{"quote \" back \\ slash", "tab\t nl\n cr\r ff\f bs\b nul"},
             {"controls", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0')},
             {"unicode", "é 日本語 😀 e\u0301 עברית"},
             {"/", "a/b"}},
        json{{"invalid UTF-8", "ok \xff\xfe then \xc3\x28 and \xe2\x82"}, {"lone", "\xed\xa0\x80"}},
        json::array({int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max(), std::numeric_limits<uint64_t>::max()}),
        json::array({0.0, -0.0, 3.0, 2.5, -1.0, 0.1 + 0.2, 1e21, 1e-7, 123456789012345680.0,
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::quiet_NaN(), inf, -inf}),
        json("a bare text"),
        json(42),
        json(nullptr),
    };
    for (const json& value : values) {
        const std::string indented = library_text(value, 2);
        // Blocks of three bytes make the text break inside escapes and multi-byte characters, such
        // as the four bytes of the emoji.
        for (const std::size_t block : {TextBlocks::DEFAULT_BLOCK, std::size_t{3}}) {
            EXPECT_EQ(written(value, JsonText::Layout::Compact, false, block),
                      library_text(value, -1));
            EXPECT_EQ(written(value, JsonText::Layout::Indented, false, block), indented);
            // Dumping the indented text as a string value escapes it and puts a quote at each end;
            // the quoted form leaves those two quotes out, so they are cut off here.
            const std::string as_string = library_text(json(indented), -1);
            EXPECT_EQ(written(value, JsonText::Layout::Indented, true, block),
                      as_string.substr(1, as_string.size() - 2));
        }
    }
}

TEST(JsonText, WritesOptionalsAndRecordsAsTheTreeHolds) {
    struct Item {
        int64_t n;
    };
    const std::vector<Item> items = {{1}, {2}};
    // Generic over its output, so the same calls build the tree and write the text, and the two
    // can be compared.
    const auto fields = [&](auto& out) {
        out.field("none", std::optional<int64_t>());
        out.field("some", std::optional<std::string>("x"));
        out.records("items", items, [](auto& row, const Item& item) { row.field("n", item.n); });
        out.field("nan", std::numeric_limits<double>::quiet_NaN());
    };
    nlohmann::ordered_json tree;
    JsonTree<nlohmann::ordered_json> builder(tree);
    fields(builder);
    // dump() prints a NaN number as null too, so it takes a look at the node itself to show what
    // the tree holds.
    EXPECT_TRUE(tree["nan"].is_null()) << "a value that is not finite is held as null";

    TextBlocks text;
    JsonText out(text, JsonText::Layout::Compact);
    // `fields` writes members alone, so the text needs its braces opened and closed around the
    // call.
    out.begin_object();
    fields(out);
    out.end_object();
    EXPECT_EQ(std::move(text).take_string(), tree.dump());
    EXPECT_EQ(tree.dump(), R"({"none":null,"some":"x","items":[{"n":1},{"n":2}],"nan":null})");
}

// Both texts of a pair get every call; written values and strings are spliced in unchanged.
TEST(JsonText, PairsAndSplicedTexts) {
    TextBlocks first, second;
    JsonText compact(first, JsonText::Layout::Compact);
    JsonText indented(second, JsonText::Layout::Indented, true);
    JsonTextPair both(compact, indented);
    both.begin_object();
    both.field("a", "x\"y");
    both.key("b");
    both.begin_array();
    both.end_array();
    both.end_object();
    EXPECT_EQ(std::move(first).take_string(), R"({"a":"x\"y","b":[]})");
    // The quote in the value is escaped once as JSON and again as the inside of a string, which
    // turns one backslash into three; the layout's line breaks become \n in the same way.
    EXPECT_EQ(std::move(second).take_string(), R"({\n  \"a\": \"x\\\"y\",\n  \"b\": []\n})");

    TextBlocks line, inside, value;
    // This text is escaped beforehand: written_string adds the surrounding quotes and does not
    // escape it again.
    inside.append("already \\\"escaped\\\"");
    value.adopt(R"({"k":[1]})");
    JsonText out(line, JsonText::Layout::Compact);
    out.begin_array();
    out.written_string(std::move(inside));
    out.written_value(std::move(value));
    // An ordinary value after the splices shows that the comma is still placed.
    out.value("after");
    out.end_array();
    EXPECT_EQ(std::move(line).take_string(), R"(["already \"escaped\"",{"k":[1]},"after"])");
}

TEST(TextBlocks, HoldsTextInBoundedBlocksAndMovesThemWhole) {
    TextBlocks text(4);
    text.append("abcdefghij");
    EXPECT_EQ(text.blocks(), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    const std::string long_block(40, 'k');
    TextBlocks other;
    other.adopt(long_block);
    // Forty characters are beyond a string's inline buffer in the usual standard libraries, so
    // they live on the heap and keep their address when the block is moved.
    const char* moved = other.blocks().front().data();
    text.append(std::move(other));
    EXPECT_TRUE(other.blocks().empty());
    EXPECT_EQ(text.blocks().back().data(), moved) << "the block moved, not copied";
    // Appending after a moved block starts a new one rather than writing into a foreign block.
    text.append("n");
    // Adopting an empty string adds no block.
    text.adopt("");
    EXPECT_EQ(text.blocks(), (std::vector<std::string>{"abcd", "efgh", "ij", long_block, "n"}));
    // 10 from the first append, 40 moved in and 1 after them make 51.
    EXPECT_EQ(text.size(), 51u);
    text.clear();
    text.append("xy");
    EXPECT_EQ(std::move(text).take_string(), "xy");

    TextBlocks whole(TextBlocks::UNBOUNDED);
    // Without a bound, 100000 characters and one more stay in a single block.
    whole.append(std::string(100000, 'z'));
    whole.append("!");
    EXPECT_EQ(whole.blocks().size(), 1u);
    EXPECT_EQ(std::move(whole).take_string().size(), 100001u);
}

}  // namespace
}  // namespace quillmark
