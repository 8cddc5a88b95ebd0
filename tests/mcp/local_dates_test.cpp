/*
 * Checks the conversion between instants, in seconds since 1970 UTC, and local texts in both
 * directions. The outcome depends on the zone in force, so a ZoneScope has to be alive around each
 * call. Most of the cases sit where local time is irregular: hours that come twice, hours that are
 * skipped, and the ends of the calendar. Day texts and date-time texts follow different rules for
 * skipped times and for how a refused text is quoted. Refusals are thrown, and parse_error turns
 * them into text that fits in a table.
 */
#include "mcp/local_dates.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "support/plan_file.hpp"

namespace {

using quillmark::mcp::format_local_date;
using quillmark::mcp::format_local_datetime;
using quillmark::mcp::parse_local_date;
using quillmark::mcp::parse_local_datetime;
using quillmark::plan::testing::utc_offset_at;
using quillmark::plan::testing::ZoneScope;

// Zones as POSIX rule strings (no time-zone database needed).
constexpr const char* UTC = "UTC0";
// Each M part is month, week and weekday, with 0 for Sunday: M3.2.0 is the second Sunday of March.
// Without a time after a slash the change comes at 02:00.
constexpr const char* NEW_YORK = "EST5EDT,M3.2.0,M11.1.0";  // 02:00 -> 03:00, 02:00 -> 01:00
// POSIX counts hours west of Greenwich, so the minus sign means ahead of UTC.
constexpr const char* PLUS_ONE = "CET-1";                   // one hour ahead, no daylight saving
// Clocks jump from 00:00 to 01:00 on the last Sunday of March and go back from 01:00 to 00:00 on
// the last Sunday of October, so that midnight comes twice.
constexpr const char* BACK_AT_ONE = "AAA3BBB,M3.5.0/0,M10.5.0/1";
// The same rule under a second name, so that a case says which of the two changes it is about.
constexpr const char* JUMP_AT_MIDNIGHT = BACK_AT_ONE;
// Clocks jump from 23:30 to 00:30: 2025-03-31 begins inside the jump.
constexpr const char* JUMP_ACROSS_MIDNIGHT = "AAA3BBB,M3.5.0/23:30,M10.5.0/0";

// Takes the parser as a pointer so both kinds of text share it. Only the program's own Error is
// turned into text; another exception escapes and fails the test.
std::string parse_error(int64_t (*parse)(std::string_view), const std::string& text) {
    try {
        parse(text);
    } catch (const quillmark::Error& e) {
        return e.what();
    }
    return "(accepted)";
}

struct FormatCase {
    const char* zone;
    int64_t instant;
    std::string date;
    std::string datetime;
};

// Seconds are cut off, never rounded. Before 1970 the cut still goes down to the earlier minute:
// -1 is 23:59 of the day before, not 00:00. An instant outside the calendar gives empty texts
// instead of an error. Years 0 to 9999 have four digits, and those beyond carry a sign.
TEST(LocalDates, InstantsAreWrittenWithTheOffsetInForceThen) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    const FormatCase cases[] = {
        {UTC, 0, "1970-01-01", "1970-01-01T00:00"},
        {"EST5", 0, "1969-12-31", "1969-12-31T19:00"},
        {UTC, -1, "1969-12-31", "1969-12-31T23:59"},
        {UTC, 59, "1970-01-01", "1970-01-01T00:00"},
        {UTC, 1741338359, "2025-03-07", "2025-03-07T09:05"},  // 09:05:59 is not rounded up
        {UTC, max, "", ""},
        {UTC, min, "", ""},
        // 2025-03-09 in New York: 01:59 EST is followed by 03:00 EDT.
        {NEW_YORK, 1741503540, "2025-03-09", "2025-03-09T01:59"},
        {NEW_YORK, 1741503600, "2025-03-09", "2025-03-09T03:00"},
        // 2025-11-02: 01:59 EDT, then 01:00 EST again.
        {NEW_YORK, 1762063140, "2025-11-02", "2025-11-02T01:59"},
        {NEW_YORK, 1762063200, "2025-11-02", "2025-11-02T01:00"},
        {UTC, -62167219200, "0000-01-01", "0000-01-01T00:00"},
        {UTC, -62198755200, "-0001-01-01", "-0001-01-01T00:00"},
        {UTC, 253402300800, "+10000-01-01", "+10000-01-01T00:00"},
    };
    for (const auto& c : cases) {
        // Lives for one row, so the next row doesn't inherit this zone.
        ZoneScope zone(c.zone);
        EXPECT_EQ(format_local_date(c.instant), c.date) << c.zone << " " << c.instant;
        EXPECT_EQ(format_local_datetime(c.instant), c.datetime) << c.zone << " " << c.instant;
    }
}

// A day text and the instant, in seconds, at which that day begins in the zone.
struct ParseCase {
    const char* zone;
    std::string text;
    int64_t midnight;
};

TEST(LocalDates, DayTextsGiveTheirLocalMidnight) {
    // Space around the text is dropped, the ideographic space included; that one is a literal of
    // its own because its hex escape would otherwise swallow the digits of 2025. Months and days
    // may lack their zero, and "25" is the year 25, not 2025. In BACK_AT_ONE the first midnight of
    // 2025-10-26 is at 02:00 UTC, 1761444000; the second, an hour later, is not the one returned.
    const ParseCase cases[] = {
        {UTC, "2025-03-07", 1741305600},
        {PLUS_ONE, "2025-03-07", 1741305600 - 3600},
        {UTC, " \t2025-03-07\n", 1741305600},
        {UTC,
         "\xe3\x80\x80"
         "2025-03-07",
         1741305600},
        {UTC, "2025-3-7", 1741305600},
        {UTC, "2025- 3- 7", 1741305600},
        {UTC, "2024-02-29", 1709164800},
        {UTC, "25-03-07", -61372598400},
        {UTC, "-0001-01-01", -62198755200},
        {UTC, "+10000-01-01", 253402300800},
        // The first and the last day of the calendar.
        {UTC, "-262143-01-01", -8334601228800},
        {UTC, "+262142-12-31", 8210266790400},
        {NEW_YORK, "2025-03-09", 1741496400},
        {NEW_YORK, "2025-11-02", 1762056000},
        // Midnight comes twice: the earlier one, before the clocks go back.
        {BACK_AT_ONE, "2025-10-26", 1761444000},
        // The jump begins at midnight: the instant of the jump.
        {JUMP_AT_MIDNIGHT, "2025-03-30", 1743303600},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        // Comes before the plain call, so that a refused text is reported by name before the
        // exception ends the test.
        EXPECT_EQ(parse_error(parse_local_date, c.text), "(accepted)") << c.text;
        EXPECT_EQ(parse_local_date(c.text), c.midnight) << c.zone << " " << c.text;
    }
    ZoneScope zone(JUMP_AT_MIDNIGHT);
    // The clocks skip from 00:00 to 01:00 on this day, so the instant returned for its midnight
    // reads 01:00.
    EXPECT_EQ(format_local_datetime(parse_local_date("2025-03-30")), "2025-03-30T01:00");
}

// The message repeats the text untouched, with its outer spaces and with inner quotes unescaped. A
// year of five digits needs a sign, and a space may follow a hyphen but not come before it. A real
// day without a usable midnight gets the other message, about a valid local date.
TEST(LocalDates, RefusedDayTextsAreQuotedAsSent) {
    ZoneScope utc(UTC);
    const std::pair<std::string, std::string> cases[] = {
        {"2025-02-29", "\"2025-02-29\" isn't a YYYY-MM-DD date."},
        {"2025-13-01", "\"2025-13-01\" isn't a YYYY-MM-DD date."},
        {"2025-03-07T10:00", "\"2025-03-07T10:00\" isn't a YYYY-MM-DD date."},
        {"2025/03/07", "\"2025/03/07\" isn't a YYYY-MM-DD date."},
        {" 2025/03/07 ", "\" 2025/03/07 \" isn't a YYYY-MM-DD date."},
        {"", "\"\" isn't a YYYY-MM-DD date."},
        {" ", "\" \" isn't a YYYY-MM-DD date."},
        {"2025 -03-07", "\"2025 -03-07\" isn't a YYYY-MM-DD date."},
        {"20250-01-01", "\"20250-01-01\" isn't a YYYY-MM-DD date."},
        {"2025-00-10", "\"2025-00-10\" isn't a YYYY-MM-DD date."},
        {"2025-01-001", "\"2025-01-001\" isn't a YYYY-MM-DD date."},
        {"+262143-01-01", "\"+262143-01-01\" isn't a YYYY-MM-DD date."},
        {"+99999999999999999999-01-01", "\"+99999999999999999999-01-01\" isn't a YYYY-MM-DD date."},
        {"\"x\"", "\"\"x\"\" isn't a YYYY-MM-DD date."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(parse_error(parse_local_date, text), message);
    }
    {
        // Ahead of UTC, the first day's midnight falls before the calendar begins.
        ZoneScope ahead(PLUS_ONE);
        EXPECT_EQ(parse_error(parse_local_date, "-262143-01-01"),
                  "\"-262143-01-01\" isn't a valid local date.");
    }
    // The clocks go from 23:30 on the 30th to 00:30 on the 31st, so the 31st has no midnight. It
    // is refused, while a jump that starts exactly at midnight is accepted. The 30th still has its
    // own midnight and passes.
    ZoneScope jump(JUMP_ACROSS_MIDNIGHT);
    EXPECT_EQ(parse_error(parse_local_date, "2025-03-31"),
              "\"2025-03-31\" isn't a valid local date.");
    EXPECT_EQ(parse_error(parse_local_date, "2025-03-30"), "(accepted)");
}

TEST(LocalDates, DaysRoundTripInEveryZone) {
    for (const char* z :
         {UTC, NEW_YORK, PLUS_ONE, BACK_AT_ONE, JUMP_AT_MIDNIGHT, "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
        ZoneScope zone(z);
        // The days on which these zones change their clocks, along with an ordinary day and a leap
        // day. Where midnight is skipped, the instant returned reads 01:00 but still has the right
        // date.
        for (const char* day : {"2025-03-07", "2025-03-09", "2025-03-30", "2025-10-26",
                                "2025-11-02", "2025-09-28", "2025-04-06", "2000-02-29"}) {
            EXPECT_EQ(format_local_date(parse_local_date(day)), day) << z;
        }
        EXPECT_EQ(format_local_date(parse_local_date("2025-3-7")), "2025-03-07") << z;
    }
}

// A time that occurs twice means its first occurrence: 01:30 on 2025-11-02 is 05:30 UTC under EDT,
// not 06:30 under EST. Seconds are accepted after a "T" but not in the form with a space. Unlike
// day texts, these are trimmed before they are quoted, so three spaces are reported as an empty
// text.
TEST(LocalDates, DateTimeTextsPickTheEarlierInstantAndRefuseSkippedTimes) {
    ZoneScope zone(NEW_YORK);
    const std::pair<std::string, int64_t> accepted[] = {
        {"2025-03-01T09:30", 1740839400}, {" 2025-03-01T09:30 ", 1740839400},
        {"2025-03-01 09:30", 1740839400}, {"2025-03-01T09:30:45", 1740839445},
        {"2025-11-02T01:30", 1762061400},  // occurs twice: the EDT one
        {"2025-03-09T01:59", 1741503540},
    };
    for (const auto& [text, instant] : accepted) {
        EXPECT_EQ(parse_error(parse_local_datetime, text), "(accepted)") << text;
        EXPECT_EQ(parse_local_datetime(text), instant) << text;
    }
    const std::pair<std::string, std::string> refused[] = {
        {"2025-03-01", "\"2025-03-01\" isn't a YYYY-MM-DDTHH:MM time."},
        {"2025-03-01T09:30Z", "\"2025-03-01T09:30Z\" isn't a YYYY-MM-DDTHH:MM time."},
        {"2025-03-01T09:30:45.5", "\"2025-03-01T09:30:45.5\" isn't a YYYY-MM-DDTHH:MM time."},
        {"2025-03-01 09:30:45", "\"2025-03-01 09:30:45\" isn't a YYYY-MM-DDTHH:MM time."},
        {"2025-03-01T24:00", "\"2025-03-01T24:00\" isn't a YYYY-MM-DDTHH:MM time."},
        {"2025-02-30T10:00", "\"2025-02-30T10:00\" isn't a YYYY-MM-DDTHH:MM time."},
        {"   ", "\"\" isn't a YYYY-MM-DDTHH:MM time."},
        {" 2025-03-09T02:30 ", "\"2025-03-09T02:30\" isn't a valid local time."},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(parse_error(parse_local_datetime, text), message);
    }
}

// The first minute of a forward change is skipped like the rest of the gap: a reminder there is
// refused. Only a day text keeps its midnight when the change begins at midnight, at the jump.
TEST(LocalDates, TheFirstMinuteOfAForwardChangeIsNoLocalTime) {
    // Holds the parser itself, so one table can mix times and days, and keeps the outcome as text,
    // so an instant and a refusal fit the same field.
    struct Case {
        const char* zone;
        std::string text;
        int64_t (*parse)(std::string_view);
        std::string outcome;  // the instant, or the refusal
    };
    const std::string gap_berlin = "\"2025-03-30T02:00\" isn't a valid local time.";
    const std::string gap_beirut = "\"2025-03-30T00:00\" isn't a valid local time.";
    std::vector<Case> cases;
    // Clocks go forward from 02:00 to 03:00, and in Beirut from 00:00 to 01:00.
    for (const char* berlin : {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        // 01:59 and 03:00 are neighbouring minutes here: their instants, 1743296340 and
        // 1743296400, are 60 seconds apart. Each place is tried by its database name and by its
        // rule string, and both must agree.
        cases.push_back({berlin, "2025-03-30T01:59", parse_local_datetime, "1743296340"});
        cases.push_back({berlin, "2025-03-30T02:00", parse_local_datetime, gap_berlin});
        cases.push_back({berlin, " 2025-03-30T02:00 ", parse_local_datetime, gap_berlin});
        cases.push_back({berlin, "2025-03-30T03:00", parse_local_datetime, "1743296400"});
        cases.push_back({berlin, "2025-03-30", parse_local_date, "1743289200"});
    }
    for (const char* beirut : {"Asia/Beirut", "EET-2EEST,M3.5.0/0,M10.5.0/0"}) {
        cases.push_back({beirut, "2025-03-29T23:59", parse_local_datetime, "1743285540"});
        cases.push_back({beirut, "2025-03-30T00:00", parse_local_datetime, gap_beirut});
        cases.push_back({beirut, "2025-03-30 00:00", parse_local_datetime,
                         "\"2025-03-30 00:00\" isn't a valid local time."});
        // This time and the bare day below give the same instant, the moment of the jump, although
        // 00:00 written as a time is refused.
        cases.push_back({beirut, "2025-03-30T01:00", parse_local_datetime, "1743285600"});
        cases.push_back({beirut, "2025-03-30", parse_local_date, "1743285600"});
    }
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        // The instant is noon UTC on 2025-07-01, when both places are ahead of UTC. A zone name
        // that can't be found is treated as UTC, so an offset of 0 stops the test here instead of
        // failing row by row with misleading times.
        ASSERT_NE(utc_offset_at(1751371200), 0) << c.zone << ": the time-zone database is missing";
        std::string outcome = parse_error(c.parse, c.text);
        // Parsed again for the value, since parse_error drops it.
        if (outcome == "(accepted)") outcome = std::to_string(c.parse(c.text));
        EXPECT_EQ(outcome, c.outcome) << c.zone << " " << c.text;
    }
}

}  // namespace
