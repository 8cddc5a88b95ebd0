#pragma once
// Reading rules for the values of a legacy workspace document. The older organizer wrote loosely
// typed JSON, so every reader here falls back instead of failing: a value of the wrong type reads
// as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/calendar.hpp"

namespace quillmark::legacy {

// Prefix of the external id of every imported task, event, quick note and routine.
inline constexpr std::string_view EXTERNAL_ID_PREFIX = "quillmark:";

// The trimmed text under `key` when it holds a JSON string; otherwise the empty text.
std::string get_text(const nlohmann::json& object, std::string_view key);

// A JSON number, or a string holding a decimal number with nothing around it, raised to 0 when
// negative (NaN too), rounded half away from zero and saturated at the largest signed 64-bit value.
std::optional<int64_t> get_number(const nlohmann::json& object, std::string_view key);

// The elements of the array under `key`; empty when `value` is not an object or the key does not
// hold an array. The result points into `value`.
std::vector<const nlohmann::json*> get_array(const nlohmann::json& value, std::string_view key);

// The number when it is at least 1: a count of 0 means "not given" for estimates and durations.
std::optional<int64_t> at_least_one(std::optional<int64_t> number);

// A "YYYY-MM-DD" text, exactly those ten bytes, naming a real calendar date.
std::optional<LocalDate> parse_calendar_date(std::string_view text);

// Unix seconds of an RFC 3339 date-time (offset required, fraction dropped, nothing trimmed).
std::optional<int64_t> parse_timestamp(std::string_view text);

// The trimmed "dismissedAt" text of a quick-note dump.
std::string read_dismissed_at(const nlohmann::json& dump);

// EXTERNAL_ID_PREFIX followed by the trimmed "id" text of an element (the prefix alone when blank).
std::string external_id_of(const nlohmann::json& element);

// Reads decimal floating-point text as a whole: optional sign, digits with an optional point and
// exponent, or inf / infinity / nan in any letter case. Nothing around it is allowed.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace quillmark::legacy
