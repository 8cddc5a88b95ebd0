#pragma once
// The one reader of a signed 64-bit integer in a JSON value, shared by every front door; each one
// words its own refusal.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmark {

// How a JSON value reads as a signed 64-bit integer.
struct Int64Reading {
    std::optional<int64_t> value;  // set when it was written as a whole number in the range
    bool too_large = false;  // a whole number above the range: a wrong value, not a wrong type
};

// Only a number written without fraction or exponent counts (1.0 and 1e0 do not).
Int64Reading read_int64(const nlohmann::json& value);

inline std::optional<int64_t> as_int64(const nlohmann::json& value) {
    return read_int64(value).value;
}

}  // namespace quillmark
