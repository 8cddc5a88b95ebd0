#include "quillmark/legacy_dates.hpp"

#include <chrono>
#include <ctime>

#include "common/local_time.hpp"

namespace quillmark::legacy {

namespace {

bool read_digits(std::string_view s, int& out) {
    int value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return !s.empty();
}

}  // namespace

std::optional<int64_t> legacy_due_instant(std::string_view text) {
    if (text.size() < 10) return std::nullopt;
    // The cut must not fall inside a multi-byte character.
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80) {
        return std::nullopt;
    }
    const std::string_view day_text = text.substr(0, 10);
    int year = 0, month = 0, day = 0;
    if (day_text[4] != '-' || day_text[7] != '-' || !read_digits(day_text.substr(0, 4), year) ||
        !read_digits(day_text.substr(5, 2), month) || !read_digits(day_text.substr(8, 2), day)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    const auto instants = quillmark::local_instants(
        quillmark::LocalDate{year, month, day}, LEGACY_DUE_TIME_OF_DAY / 3600,
        LEGACY_DUE_TIME_OF_DAY % 3600 / 60, LEGACY_DUE_TIME_OF_DAY % 60);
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
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char minute[3] = {static_cast<char>('0' + local.tm_min / 10),
                      static_cast<char>('0' + local.tm_min % 10), '\0'};
    return std::string(weekdays[local.tm_wday]) + " " + std::to_string(local.tm_mday) + " " +
           months[local.tm_mon] + ", " + std::to_string(hour12) + ":" + minute + " " +
           (local.tm_hour < 12 ? "AM" : "PM");
}

}  // namespace quillmark::legacy
