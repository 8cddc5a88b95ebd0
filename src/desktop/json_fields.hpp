#pragma once
// Readers for the fields of a JSON argument record, with the refusal texts the page's argument
// errors carry ("invalid type: string \"x\", expected a string").
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::app {

inline constexpr const char* kExpectInteger = "a 64-bit whole number";

// How a refusal names the JSON value it met: `string "x"`, `integer 5`, `null`, ...
std::string describe_json_value(const nlohmann::json& value);

[[noreturn]] void refuse_type(const nlohmann::json& value, std::string_view expected);

// A text; anything else is refused.
std::string read_string(const nlohmann::json& value);

// Null gives nothing, a text gives itself; anything else is refused.
std::optional<std::string> read_optional_string(const nlohmann::json& value);

// Null gives nothing; a whole number within the signed 64-bit range gives itself; a larger one is
// refused as an invalid value and anything else as an invalid type.
std::optional<int64_t> read_optional_i64(const nlohmann::json& value);

}  // namespace quillmark::app
