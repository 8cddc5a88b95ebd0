/*
 * Builds a routine from the page's JSON, given either as an object keyed by field name or as an
 * array in field order. Both forms go through one table of names and readers, so a field is
 * checked the same way in each. The first value that does not fit throws, and no partly filled
 * routine gets out.
 */
#include "desktop/routine_arg.hpp"

#include <string_view>

#include "common/error.hpp"
#include "desktop/json_fields.hpp"

namespace quillmark::app {
namespace {

using plan::Routine;

constexpr const char* EXPECT_DAY = "a whole number from 0 to 255";

std::vector<uint8_t> read_days(const nlohmann::json& value) {
    if (!value.is_array()) refuse_type(value, "an array of days");
    std::vector<uint8_t> days;
    for (const nlohmann::json& day : value) {
        if (!day.is_number_integer()) refuse_type(day, EXPECT_DAY);
        // Each storage type is compared in its own range, so a huge unsigned number is never first
        // narrowed to a signed one. 255 passes; 256 and -1 are refused as invalid values, while
        // 1.5 has already been refused as an invalid type.
        if (day.is_number_unsigned() ? day.get<uint64_t>() > 255
                                     : (day.get<int64_t>() < 0 || day.get<int64_t>() > 255)) {
            throw Error("invalid value: " + describe_json_value(day) + ", expected " + EXPECT_DAY);
        }
        // Loses nothing, as the value is known to be within 0 to 255. Order and duplicates are
        // kept as sent.
        days.push_back(static_cast<uint8_t>(day.get<int64_t>()));
    }
    return days;
}

bool read_bool(const nlohmann::json& value) {
    if (!value.is_boolean()) refuse_type(value, "a boolean");
    return value.get<bool>();
}

// Field readers in declaration order, shared by the object and the array form.
using FieldReader = void (*)(Routine&, const nlohmann::json&);
struct Field {
    std::string_view name;
    FieldReader read;
};
// The order is part of the contract: an array element is read by the entry at its index, and the
// required fields are named by index further down. Moving or inserting an entry changes both.
constexpr Field FIELDS[] = {
    {"id", [](Routine& r, const nlohmann::json& v) { r.id = read_optional_i64(v); }},
    {"title", [](Routine& r, const nlohmann::json& v) { r.title = read_string(v); }},
    {"project", [](Routine& r, const nlohmann::json& v) { r.project = read_string(v); }},
    {"priority", [](Routine& r, const nlohmann::json& v) { r.priority = read_string(v); }},
    {"estimate_minutes",
     [](Routine& r, const nlohmann::json& v) { r.estimate_minutes = read_optional_i64(v); }},
    {"days", [](Routine& r, const nlohmann::json& v) { r.days = read_days(v); }},
    {"remind_minute",
     [](Routine& r, const nlohmann::json& v) { r.remind_minute = read_optional_i64(v); }},
    {"active", [](Routine& r, const nlohmann::json& v) { r.active = read_bool(v); }},
    {"last_run_on",
     [](Routine& r, const nlohmann::json& v) { r.last_run_on = read_optional_string(v); }},
};
constexpr size_t FIELD_COUNT = std::size(FIELDS);
constexpr size_t REQUIRED_POSITIONS = 6;  // id .. days; the last three may be left off

Routine routine_from_object(const nlohmann::json& object) {
    Routine routine;
    bool seen[FIELD_COUNT] = {};
    // Keys come in ascending byte order, so with several bad values the first by name is reported:
    // "active" before "title". A key that matches no entry is ignored.
    for (const auto& [key, value] : object.items()) {
        for (size_t i = 0; i < FIELD_COUNT; ++i) {
            if (FIELDS[i].name == key) {
                FIELDS[i].read(routine, value);
                seen[i] = true;
            }
        }
    }
    // Only these two must be present; other absent fields keep the value a new Routine has.
    // {"title": "x"} is refused for its missing `days`.
    for (const size_t required : {size_t{1}, size_t{5}}) {  // title, days
        if (!seen[required]) {
            throw Error("missing field `" + std::string(FIELDS[required].name) + "`");
        }
    }
    return routine;
}

Routine routine_from_array(const nlohmann::json& array) {
    const size_t length = array.size();
    Routine routine;
    // Elements are read before the length is judged, so a one-element array holding a text fails
    // on the type of `id`, not on its length. The second bound keeps surplus elements from
    // indexing past the table.
    for (size_t i = 0; i < length && i < FIELD_COUNT; ++i) FIELDS[i].read(routine, array[i]);
    if (length < 2) throw Error("invalid length 1, expected struct Routine with 9 elements");
    if (length < REQUIRED_POSITIONS) {
        throw Error("invalid length 5, expected struct Routine with 9 elements");
    }
    // Ten elements give "invalid length 10, expected fewer elements in array"; seven to nine are
    // accepted, the absent ones keeping their initial values.
    if (length > FIELD_COUNT) {
        throw Error("invalid length " + std::to_string(length) +
                    ", expected fewer elements in array");
    }
    return routine;
}

}  // namespace

Routine routine_from_json(const nlohmann::json& value) {
    if (value.is_object()) return routine_from_object(value);
    if (value.is_array()) return routine_from_array(value);
    // Any other value, null included, is refused here.
    refuse_type(value, "struct Routine");
}

}  // namespace quillmark::app
