#pragma once
// Local-time readings and writings of the import.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::legacy {

// Seconds after local midnight given to a due date chosen as a day (17:00).
inline constexpr int LEGACY_DUE_TIME_OF_DAY = 61200;

// The due instant of a legacy due date: its first 10 bytes read as "%Y-%m-%d" (whatever follows is
// ignored), at 17:00 local time; the earlier instant when that time occurs twice, none when the
// clocks skip it or the date does not read.
std::optional<int64_t> legacy_due_instant(std::string_view text);

// An instant in local time as "Tue 4 Mar, 2:05 PM", with English names whatever the locale.
std::string event_start_text(int64_t instant);

}  // namespace quillmark::legacy
