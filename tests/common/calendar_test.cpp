#include "common/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/plan_file.hpp"

namespace quillmark {
namespace {

using plan::testing::utc_offset_at;
using plan::testing::ZoneScope;

// Clocks go forward from 02:00 to 03:00 on 2025-03-30 and back from 03:00 to 02:00 on 2025-10-26.
constexpr const char* BERLIN = "Europe/Berlin";
constexpr const char* BERLIN_RULE = "CET-1CEST,M3.5.0,M10.5.0/3";
// Clocks go forward from 00:00 to 01:00 on 2025-03-30: that day has no midnight on the clock.
constexpr const char* BEIRUT = "Asia/Beirut";
constexpr const char* BEIRUT_RULE = "EET-2EEST,M3.5.0/0,M10.5.0/0";

constexpr int64_t JULY_2025 = 1751371200;  // 2025-07-01 12:00 UTC, summer time in both zones

TEST(Calendar, TheTimeZoneDatabaseIsInstalled) {
    for (const auto& [zone, offset] : {std::pair{BERLIN, 7200L}, std::pair{BEIRUT, 10800L}}) {
        ZoneScope scope(zone);
        EXPECT_EQ(utc_offset_at(JULY_2025), offset)
            << zone << ": the zone's file is missing (scripts/bootstrap.sh installs tzdata)";
    }
}

struct WallCase {
    const char* zone;
    LocalDateTime wall;
    std::optional<int64_t> no_instant, shown_at_jump_start, pushed_past_jump;
};

// The rules differ only for a time the clocks skip; a time that occurs twice is the earlier one.
TEST(Calendar, SkippedTimesResolveByTheCallersRule) {
    const std::optional<int64_t> none;
    const WallCase cases[] = {
        // The last minute before the change, the first minute of the gap, inside it, and after.
        {BERLIN, {{2025, 3, 30}, 1, 59}, 1743296340, 1743296340, 1743296340},
        {BERLIN, {{2025, 3, 30}, 2, 0}, none, 1743296400, 1743296400},
        {BERLIN, {{2025, 3, 30}, 2, 30}, none, none, 1743298200},
        {BERLIN, {{2025, 3, 30}, 3, 0}, 1743296400, 1743296400, 1743296400},
        {BERLIN, {{2025, 10, 26}, 2, 30}, 1761438600, 1761438600, 1761438600},
        // The change at midnight: the day's midnight is the gap's first minute.
        {BEIRUT, {{2025, 3, 29}, 23, 59}, 1743285540, 1743285540, 1743285540},
        {BEIRUT, {{2025, 3, 30}, 0, 0}, none, 1743285600, 1743285600},
        {BEIRUT, {{2025, 3, 30}, 0, 30}, none, none, 1743287400},
        {BEIRUT, {{2025, 3, 30}, 1, 0}, 1743285600, 1743285600, 1743285600},
    };
    for (const WallCase& c : cases) {
        const std::string zone_name = c.zone;
        for (const char* zone : {c.zone, zone_name == BERLIN ? BERLIN_RULE : BEIRUT_RULE}) {
            ZoneScope scope(zone);
            const std::string at = std::string(zone) + " " + date_time_text(c.wall);
            EXPECT_EQ(local_instant(c.wall, SkippedTime::NoInstant), c.no_instant) << at;
            EXPECT_EQ(local_instant(c.wall, SkippedTime::ShownAtJumpStart), c.shown_at_jump_start)
                << at;
            EXPECT_EQ(local_instant(c.wall, SkippedTime::PushedPastJump), c.pushed_past_jump) << at;
        }
    }
}

TEST(Calendar, DayArithmeticAcrossTheEpochAndLeapYears) {
    struct DayCase {
        LocalDate date;
        int64_t days;
        int weekday;
    };
    const DayCase cases[] = {
        {{1970, 1, 1}, 0, 4},      {{1969, 12, 31}, -1, 3},    {{1969, 12, 28}, -4, 0},
        {{2000, 2, 29}, 11016, 2}, {{1600, 1, 1}, -135140, 6}, {{2026, 12, 14}, 20801, 1},
        {{0, 3, 1}, -719468, 3},   {{-1, 12, 31}, -719529, 5},
    };
    for (const DayCase& c : cases) {
        const std::string text = date_text(c.date);
        EXPECT_EQ(days_from_civil(c.date), c.days) << text;
        const LocalDate back = civil_from_days(c.days);
        EXPECT_EQ(date_text(back), text);
        EXPECT_EQ(weekday_of(c.date), c.weekday) << text;
    }
    EXPECT_TRUE(is_calendar_date(2024, 2, 29));
    EXPECT_TRUE(is_calendar_date(2000, 2, 29));
    EXPECT_FALSE(is_calendar_date(1900, 2, 29));
    EXPECT_FALSE(is_calendar_date(2025, 2, 29));
    EXPECT_FALSE(is_calendar_date(2025, 4, 31));
    EXPECT_FALSE(is_calendar_date(2025, 13, 1));
    EXPECT_FALSE(is_calendar_date(CALENDAR_LAST_YEAR + 1, 1, 1));
}

}  // namespace
}  // namespace quillmark
