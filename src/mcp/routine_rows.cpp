/*
 * Turns stored routines into JSON rows, replacing day numbers with names and the reminder minute
 * with a clock text.
 */
#include "mcp/routine_rows.hpp"

#include <cstdio>

#include "common/json_optional.hpp"
#include "mcp/rows.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

// Hours and minutes of a minute of the day, each at least two digits; hours are not wrapped.
std::string clock_time(int64_t minute) {
    // Room for two signed 64-bit numbers of 20 characters, the colon and the terminator. Minute
    // 545 gives "09:05", and 1500 gives "25:00".
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minute / 60),
                  static_cast<long long>(minute % 60));
    return text;
}

}  // namespace

std::vector<json> collect_routine_rows(const std::vector<plan::Routine>& routines) {
    static constexpr const char* DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::vector<json> rows;
    rows.reserve(routines.size());
    for (const auto& routine : routines) {
        json days = json::array();
        // Day 0 is Sunday. The bound keeps the index inside the seven names, so a stored 7 shows
        // as "?" and the rest of the row is still written.
        for (uint8_t day : routine.days) days.push_back(day <= 6 ? DAY_NAMES[day] : "?");
        rows.push_back({
            {"active", routine.active},
            {"days", std::move(days)},
            {"estimate_minutes", or_null(routine.estimate_minutes)},
            {"id", or_null(routine.id)},
            {"priority", routine.priority},
            {"project", routine.project},
            {"remind_at",
             routine.remind_minute ? json(clock_time(*routine.remind_minute)) : json(nullptr)},
            {"title", routine.title},
        });
    }
    return rows;
}

}  // namespace quillmark::mcp
