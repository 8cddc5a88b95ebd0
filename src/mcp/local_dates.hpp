#pragma once
// Conversions between Unix seconds and the local calendar texts that protocol clients read and
// write: "YYYY-MM-DD" days and "YYYY-MM-DDTHH:MM" times, in the machine's current time zone (TZ
// honoured).
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark::mcp {

// The local day of an instant, "%Y-%m-%d"; the empty text when the instant has no calendar date.
std::string format_local_date(int64_t instant);

// The local date and time of an instant to the minute, "%Y-%m-%dT%H:%M" (seconds dropped); the
// empty text when the instant has no calendar date.
std::string format_local_datetime(int64_t instant);

// The local midnight that begins the day a "YYYY-MM-DD" text names (white space around it allowed;
// the earlier midnight when the clock goes back across it). Throws quillmark::Error quoting the
// text as passed: "\"…\" isn't a YYYY-MM-DD date." or "\"…\" isn't a valid local date.".
int64_t parse_local_date(std::string_view text);

// The instant of a local "YYYY-MM-DDTHH:MM" time (also "YYYY-MM-DD HH:MM" and
// "YYYY-MM-DDTHH:MM:SS"), white space around it allowed; the earlier instant when the time occurs
// twice. Throws quillmark::Error quoting the trimmed text: "\"…\" isn't a YYYY-MM-DDTHH:MM time."
// or
// "\"…\" isn't a valid local time.".
int64_t parse_local_datetime(std::string_view text);

}  // namespace quillmark::mcp
