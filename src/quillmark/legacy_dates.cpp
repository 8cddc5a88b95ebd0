/*
 * Converts between legacy date text and instants, both ways in the computer's local time zone. A
 * due date is read from the front of its text and placed at one fixed time of day; an event's
 * start is written out as a short English text.
 */
#include "quillmark/legacy_dates.hpp"

#include <ctime>

#include "common/local_time.hpp"
#include "quillmark/legacy_values.hpp"

namespace quillmark::legacy {

std::optional<int64_t> legacy_due_instant(std::string_view text) {
    if (text.size() < 10) return std::nullopt;
    // The cut must not fall inside a multi-byte character.
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80) {
        return std::nullopt;
    }
    // Only the first ten bytes are parsed, so whatever follows the date is ignored.
    const auto date = parse_calendar_date(text.substr(0, 10));
    if (!date) return std::nullopt;
    const quillmark::LocalDate local{static_cast<int>(date->year()),
                                     static_cast<int>(static_cast<unsigned>(date->month())),
                                     static_cast<int>(static_cast<unsigned>(date->day()))};
    // The constant counts seconds since midnight and is split into hour, minute and second.
    const auto instants =
        quillmark::local_instants(local, LEGACY_DUE_TIME_OF_DAY / 3600,
                                  LEGACY_DUE_TIME_OF_DAY % 3600 / 60, LEGACY_DUE_TIME_OF_DAY % 60);
    // No instant means no due date; of several, the first is taken.
    if (instants.empty()) return std::nullopt;
    return instants.front();
}

std::string event_start_text(int64_t instant) {
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(instant);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return {};
    // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM tells them apart.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char minute[3] = {static_cast<char>('0' + local.tm_min / 10),
                      static_cast<char>('0' + local.tm_min % 10), '\0'};
    return std::string(weekdays[local.tm_wday]) + " " + std::to_string(local.tm_mday) + " " +
           months[local.tm_mon] + ", " + std::to_string(hour12) + ":" + minute + " " +
           (local.tm_hour < 12 ? "AM" : "PM");
}

}  // namespace quillmark::legacy
