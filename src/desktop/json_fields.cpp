/*
 * Reads single JSON values into C++ types and throws an Error that names both the value met and
 * what was expected. The optional readers take null as "nothing" before they check the type, so
 * null is refused only where a plain text is required.
 */
#include "desktop/json_fields.hpp"

#include "common/error.hpp"
#include "common/json_int64.hpp"

namespace quillmark::app {

std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return std::string("boolean ") + (value.get<bool>() ? "true" : "false");
        case nlohmann::json::value_t::string:
            // dump() adds the quotes and escapes, so the text x is described as string "x".
            return "string " + value.dump();
        // The library stores signed and unsigned whole numbers as separate types; a refusal calls
        // both an integer.
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer " + value.dump();
        case nlohmann::json::value_t::number_float:
            return "floating point " + value.dump();
        case nlohmann::json::value_t::array:
            return "array";
        default:
            return "object";
    }
}

void refuse_type(const nlohmann::json& value, std::string_view expected) {
    throw Error("invalid type: " + describe_json_value(value) + ", expected " +
                std::string(expected));
}

std::string read_string(const nlohmann::json& value) {
    if (!value.is_string()) refuse_type(value, "a string");
    return value.get<std::string>();
}

std::optional<std::string> read_optional_string(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    return read_string(value);
}

std::optional<int64_t> read_optional_i64(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    const Int64Reading reading = read_int64(value);
    if (reading.value) return reading.value;
    // 9223372036854775808 is one past the signed maximum: a whole number, but out of range, so its
    // value is refused and not its type.
    if (reading.too_large) {
        throw Error("invalid value: " + describe_json_value(value) + ", expected " +
                    kExpectInteger);
    }
    // Never returns, which is why no return statement follows.
    refuse_type(value, kExpectInteger);
}

}  // namespace quillmark::app
