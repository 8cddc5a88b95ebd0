/*
 * Converts between dates and instants through local time: one way for the due dates of legacy
 * tasks, the other for the start shown in an event's notes.
 */
#include "legacy/legacy_dates.hpp"

#include "common/calendar.hpp"
#include "legacy/legacy_values.hpp"

namespace quillmark::legacy {

std::optional<int64_t> legacy_due_instant(std::string_view text) {
    // Ten bytes hold a date such as 2024-03-05; shorter text is refused.
    if (text.size() < 10) return std::nullopt;
    // The cut must not fall inside a multi-byte character.
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80) {
        return std::nullopt;
    }
    const auto date = parse_calendar_date(text.substr(0, 10));
    if (!date) return std::nullopt;
    // 61200 splits into 17 hours, 0 minutes and 0 seconds.
    return local_instant({*date, LEGACY_DUE_TIME_OF_DAY / 3600, LEGACY_DUE_TIME_OF_DAY % 3600 / 60,
                          LEGACY_DUE_TIME_OF_DAY % 60},
                         SkippedTime::NoInstant);
}

std::string event_start_text(int64_t instant) {
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto local = local_date_time_of(instant);
    // An instant without a local time gives an empty text, so the event's first line ends after
    // "at".
    if (!local) return {};
    // Hours 0 and 12 both show as 12, and 14 shows as 2.
    const int hour12 = local->hour % 12 == 0 ? 12 : local->hour % 12;
    const char minute[3] = {static_cast<char>('0' + local->minute / 10),
                            static_cast<char>('0' + local->minute % 10), '\0'};
    return std::string(weekdays[weekday_of(local->date)]) + " " + std::to_string(local->date.day) +
           " " + months[local->date.month - 1] + ", " + std::to_string(hour12) + ":" + minute +
           " " + (local->hour < 12 ? "AM" : "PM");
}

}  // namespace quillmark::legacy
