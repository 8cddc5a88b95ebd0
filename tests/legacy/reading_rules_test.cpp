// The shared reading rules of legacy values, paths and dates.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/json_reader.hpp"
#include "legacy/import_routines.hpp"
#include "legacy/legacy_dates.hpp"
#include "legacy/legacy_values.hpp"
#include "legacy/workspace_paths.hpp"
#include "support/plan_file.hpp"

namespace {

using nlohmann::json;
using namespace quillmark::legacy;

// 09:00:00 UTC on 2 May 2024 in Unix seconds: 1714608000 is that day's midnight, and 9 * 3600 =
// 32400 is added. Several spellings of this one instant are compared against it below.
constexpr int64_t MAY_2_2024_0900_UTC = 1714640400;

// A reading needs date, time with seconds, and an offset written as Z or with a colon. The
// separator and the Z may vary in form, and U+2212 counts as a minus. An offset is subtracted:
// 10:00 at +01:00 is 09:00 UTC. Fractions are cut, not rounded, and second 60 is read as 59, so
// the leap second gives 1483228799, one less than the first second of 2017.
TEST(LegacyValues, TimestampsReadOnlyFullRfc3339) {
    const struct {
        const char* text;
        // No value means the text is refused, which keeps a bad timestamp apart from real ones
        // such as -1, the second before 1970.
        std::optional<int64_t> seconds;
    } cases[] = {
        {"2024-05-02T09:00:00Z", MAY_2_2024_0900_UTC},
        {"2024-05-02T10:00:00+01:00", MAY_2_2024_0900_UTC},
        {"2024-05-02T05:30:00-03:30", MAY_2_2024_0900_UTC},
        {"2024-05-02T05:30:00\xE2\x88\x92"
         "03:30",
         MAY_2_2024_0900_UTC},
        {"2024-05-02 09:00:00z", MAY_2_2024_0900_UTC},
        {"2024-05-02t09:00:00.987654Z", MAY_2_2024_0900_UTC},
        {"2016-12-31T23:59:60Z", 1483228799},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"1969-12-31T23:59:59Z", -1},
        {"2024-05-02T09:00:00", std::nullopt},
        {"2024-05-02T09:00Z", std::nullopt},
        {"2024-05-02T10:00:00+0100", std::nullopt},
        {"2024-02-30T09:00:00Z", std::nullopt},
        {"2023-02-29T09:00:00Z", std::nullopt},
        {" 2024-05-02T09:00:00Z", std::nullopt},
        {"2024-05-02T09:00:00Z ", std::nullopt},
        {"2024-05-02T24:00:00Z", std::nullopt},
        {"2024-05-02T09:00:00.Z", std::nullopt},
        {"2024-05-02T09:00:00+24:00", std::nullopt},
        {"2024-05-02", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_timestamp(c.text), c.seconds) << c.text;
}

// Results stay between 0 and INT64_MAX. Halves go up (12.5 gives 13, 0.5 gives 1), negatives and
// NaN give 0, and values too large give the maximum. Strings are read by the same rules but are
// not trimmed, so " 30" has no number although "30" would.
TEST(LegacyValues, NumbersRoundHalfAwayAndSaturate) {
    const json object = json::parse(R"({
        "a": 12.5, "b": "12.5", "c": 0.4, "d": -3, "e": "1e2", "f": " 30", "g": "abc",
        "h": true, "i": null, "j": 0.5, "k": 1e30, "l": "inf", "m": "-Infinity", "n": "NaN",
        "o": "+7", "p": ".5", "q": "5.", "r": "1e", "s": "0x10", "t": 18446744073709551615,
        "u": [1], "v": "", "w": "30 "
    })");
    const struct {
        const char* key;
        std::optional<int64_t> number;
    } cases[] = {
        {"a", 13},
        {"b", 13},
        {"c", 0},
        {"d", 0},
        {"e", 100},
        {"f", std::nullopt},
        {"g", std::nullopt},
        {"h", std::nullopt},
        {"i", std::nullopt},
        {"j", 1},
        {"k", INT64_MAX},
        {"l", INT64_MAX},
        {"m", 0},
        {"n", 0},
        {"o", 7},
        {"p", 1},
        {"q", 5},
        {"r", std::nullopt},
        {"s", std::nullopt},
        {"t", INT64_MAX},
        {"u", std::nullopt},
        {"v", std::nullopt},
        {"w", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(get_number(object, c.key), c.number) << c.key;
    // The key "0" must not be taken as an index: a value that is not an object has no members to
    // look up.
    EXPECT_EQ(get_number(json::array({1}), "0"), std::nullopt);
}

// Wrong types and missing objects give an empty string, not an error. Trimming covers Unicode
// spaces too, here U+00A0 before the x and U+3000 after it.
TEST(LegacyValues, TextsAreTrimmedStringsOnly) {
    const json object = json::parse(
        "{\"a\": \"  word \\t\", \"b\": 5, \"c\": null, \"d\": \"\\u00a0x\\u3000\", \"e\": "
        "[\"x\"]}");
    EXPECT_EQ(get_text(object, "a"), "word");
    EXPECT_EQ(get_text(object, "b"), "");
    EXPECT_EQ(get_text(object, "c"), "");
    EXPECT_EQ(get_text(object, "d"), "x");
    EXPECT_EQ(get_text(object, "e"), "");
    EXPECT_EQ(get_text(json("a"), "a"), "");
    EXPECT_EQ(external_id_of(json::parse(R"({"id": " 7 "})")), "quillmark:7");
    // A numeric id is not converted to text, so just the prefix is left. Callers cannot tell such
    // a record from one with an empty id.
    EXPECT_EQ(external_id_of(json::parse(R"({"id": 42})")), "quillmark:");
}

// An object with numeric keys is not treated as an array, and an outer array is not indexed. Each
// mismatch yields an empty array, so callers can loop without checking.
TEST(LegacyValues, ArraysOnlyFromObjectsHoldingArrays) {
    EXPECT_EQ(get_array(json::parse(R"({"x": [1, "a", null]})"), "x").size(), 3u);
    EXPECT_TRUE(get_array(json::parse(R"({"x": {"0": 1}})"), "x").empty());
    EXPECT_TRUE(get_array(json::parse(R"({"x": null})"), "x").empty());
    EXPECT_TRUE(get_array(json::parse(R"([[1]])"), "x").empty());
}

// The number's written form decides: 1.0 and 3e0 are dropped although they are whole, as are 7 and
// -1 for their range. Order and duplicates survive, so 5, 1, 5 stays as it is.
TEST(LegacyValues, WeekdaysAreWholeNumbersFromZeroToSix) {
    const json days = quillmark::read_json(R"([5, 1, 5, 7, -1, 1.0, 2.5, "1", null, 0, 6, 3e0])");
    std::vector<const json*> values;
    // The pointers refer into days, so the loop variable must be a reference; the address of a
    // copy would dangle after each step.
    for (const auto& d : days) values.push_back(&d);
    EXPECT_EQ(collect_weekdays(values), (std::vector<int64_t>{5, 1, 5, 0, 6}));
    EXPECT_EQ(format_days({5, 1, 5}), "5,1,5");
    EXPECT_EQ(format_days({}), "");
}

// Only a leading forward slash makes a path absolute, and then it is returned untouched, double
// slashes included. Otherwise backslashes become slashes, runs collapse and leading separators go,
// so \docs//plan.pdf lands under the root. Dot segments are kept, not resolved.
TEST(WorkspacePaths, RelativePathsJoinTheRootWithSlashes) {
    const struct {
        const char* root;
        const char* path;
        const char* full;
    } cases[] = {
        {"/home/ann/Work", "docs/plan.pdf", "/home/ann/Work/docs/plan.pdf"},
        {"/home/ann/Work", "/docs//plan.pdf", "/docs//plan.pdf"},
        {"/home/ann/Work", "docs\\\\sub\\plan.pdf", "/home/ann/Work/docs/sub/plan.pdf"},
        {"/home/ann/Work", "\\docs//plan.pdf", "/home/ann/Work/docs/plan.pdf"},
        {"/home/ann/Work", "../plan.pdf", "/home/ann/Work/../plan.pdf"},
        {"/home/ann/Work", "./a/./b", "/home/ann/Work/./a/./b"},
        {"/home/ann/Work/", "a.txt", "/home/ann/Work/a.txt"},
        {"/home/ann/Work", "", "/home/ann/Work"},
        {"/home/ann/Work", "\\//\\", "/home/ann/Work"},
        {"", "docs/plan.pdf", "docs/plan.pdf"},
        {"/", "a.txt", "/a.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_workspace_path(c.root, c.path), c.full) << c.root << " + " << c.path;
    }
}

TEST(WorkspacePaths, RootIsTheDataFilesGrandparent) {
    EXPECT_EQ(workspace_root_of("/home/ann/Work/metadata/workspace-db.json"), "/home/ann/Work");
    // A relative path with a single folder has no named grandparent, so the root is empty, and
    // joining to an empty root leaves paths relative.
    EXPECT_EQ(workspace_root_of("metadata/workspace-db.json"), "");
    EXPECT_EQ(workspace_root_of("workspace-db.json"), "");
}

TEST(WorkspacePaths, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(path_to_text("/tmp/caf\xC3\xA9"), "/tmp/caf\xC3\xA9");
    // The literal is split because a hex escape takes as many hex digits as follow, and the b
    // would be read as part of it.
    EXPECT_EQ(path_to_text("/tmp/a\xFF"
                           "b"),
              "/tmp/a\xEF\xBF\xBD"
              "b");
    // A truncated three-byte sequence is one broken piece.
    EXPECT_EQ(path_to_text("/tmp/\xE2\x88/x"), "/tmp/\xEF\xBF\xBD/x");
    // The root is repaired as well: the lone lead byte at its end becomes one replacement
    // character and does not swallow the joining slash.
    EXPECT_EQ(resolve_workspace_path("/w\xC3", "a"), "/w\xEF\xBF\xBD/a");
}

// Just the first ten bytes are read, as a strict YYYY-MM-DD; what follows, even a time with Z, has
// no effect. The zone is set first because 17:00 is local: UTC+2 in June gives 15:00 UTC.
TEST(LegacyDates, DueDatesLandAt17LocalTime) {
    quillmark::plan::testing::ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        const char* text;
        std::optional<int64_t> due;
    } cases[] = {
        {"2024-06-30T23:59:59Z", 1719759600},  // 15:00 UTC in summer time
        {"2024-07-01", 1719846000},
        {"2024-01-15 anything", 1705334400},  // 16:00 UTC in winter time
        {"2024-6-30", std::nullopt},
        {"2024-06-3", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024/06/30", std::nullopt},
        {"2024-06-3\xC3\xA9", std::nullopt},  // the tenth byte starts a two-byte character
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(legacy_due_instant(c.text), c.due) << c.text;
}

TEST(LegacyDates, SeventeenHundredSkippedOrRepeatedByTheClock) {
    // A zone that moves its clocks at 17:00: forward on 1 March (17:00 never shows), back on
    // 1 November (17:00 shows twice; the earlier one counts).
    quillmark::plan::testing::ZoneScope zone("AAA0BBB,J60/17,J305/18");
    EXPECT_EQ(legacy_due_instant("2025-03-01"), std::nullopt);
    // 17:00 first shows in BBB, one hour ahead of UTC, which is 16:00 UTC or 1762012800. The
    // second showing would be 3600 seconds later.
    EXPECT_EQ(legacy_due_instant("2025-11-01"), std::optional<int64_t>(1762012800));
}

TEST(LegacyDates, EventStartTextIsEnglishTwelveHourClock) {
    quillmark::plan::testing::ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(event_start_text(1741115100), "Tue 4 Mar, 2:05 PM");  // 19:05 UTC
    // Midnight and noon are the edge cases of a twelve-hour clock: hour 0 and hour 12 both print
    // as 12, and only AM or PM tells them apart.
    EXPECT_EQ(event_start_text(1741064400), "Tue 4 Mar, 12:00 AM");
    EXPECT_EQ(event_start_text(1741107600), "Tue 4 Mar, 12:00 PM");
    EXPECT_EQ(event_start_text(1752418800), "Sun 13 Jul, 11:00 AM");  // summer time, UTC-4
}

}  // namespace
