/*
 * Builds a task patch from the page's JSON, either an object that names the fields it carries or
 * an array that gives them by position. Both forms reduce a field to its index in one name table
 * and store it through the same switch. Objects may leave out any field and may carry unknown
 * ones, while arrays are held to a length.
 */
#include "desktop/task_patch_arg.hpp"

#include <array>

#include "common/error.hpp"
#include "desktop/json_fields.hpp"

namespace quillmark::app {

using plan::TaskPatch;

namespace {

// A name's index is also its case number in read_field and its position in the array form, so all
// three must change together.
constexpr std::array<std::string_view, 10> kFieldNames = {
    "title",  "notes",     "status",    "priority", "bucket", "project", "estimate_minutes",
    "due_at", "remind_at", "sort_order"};

// Indexes from here up to, but not including, kSortOrder are the clearable ones: 6, 7 and 8.
constexpr int kFirstClearable = 6;  // estimate_minutes, due_at, remind_at
constexpr int kSortOrder = 9;

constexpr const char* kExpectDouble = "a number";

[[noreturn]] void invalid_length(std::size_t length, std::string_view expected) {
    throw Error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

std::optional<double> read_double(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) refuse_type(value, kExpectDouble);
    // Whole numbers are accepted as well: 3 is read as 3.0.
    return value.get<double>();
}

void read_field(TaskPatch& patch, int field, const nlohmann::json& value) {
    switch (field) {
        case 0:
            patch.title = read_optional_string(value);
            break;
        case 1:
            patch.notes = read_optional_string(value);
            break;
        case 2:
            patch.status = read_optional_string(value);
            break;
        case 3:
            patch.priority = read_optional_string(value);
            break;
        case 4:
            patch.bucket = read_optional_string(value);
            break;
        case 5:
            patch.project = read_optional_string(value);
            break;
        case 6:
            patch.estimate_minutes = read_optional_i64(value);
            break;
        case 7:
            patch.due_at = read_optional_i64(value);
            break;
        case 8:
            patch.remind_at = read_optional_i64(value);
            break;
        // Index 9, sort_order. Other numbers would land here too, so callers must pass only 0 to
        // 9; both take theirs from kFieldNames.
        default:
            patch.sort_order = read_double(value);
            break;
    }
}

TaskPatch visit_task_patch_map(const nlohmann::json& object) {
    TaskPatch patch;
    // nlohmann::json keeps its members in ascending byte order of their keys.
    for (const auto& [key, value] : object.items()) {
        // An unknown key gives no index and is skipped. Given the key order, a bad "bucket" is
        // reported before a bad "title".
        if (const auto field = match_task_patch_field(key)) read_field(patch, *field, value);
    }
    return patch;
}

TaskPatch visit_task_patch_seq(const nlohmann::json& array) {
    TaskPatch patch;
    const std::size_t length = array.size();
    // Walks the fields, not the elements, so that missing positions are noticed. An array of 3
    // stops at field 3 and reports length 3; an array of 6 passes over 6, 7 and 8 and reports
    // length 9.
    for (int field = 0; field < static_cast<int>(kFieldNames.size()); ++field) {
        const auto index = static_cast<std::size_t>(field);
        if (index < length) {
            read_field(patch, field, array[index]);
        } else if (field < kFirstClearable || field == kSortOrder) {
            // The three clearable fields may be missing; any other missing field ends the read,
            // reporting the position it stopped at.
            invalid_length(index, "struct TaskPatch with 10 elements");
        }
    }
    // Checked last, so a wrong type among the first ten elements is reported ahead of the surplus.
    // Eleven elements give "invalid length 11, expected fewer elements in array".
    if (length > kFieldNames.size()) invalid_length(length, "fewer elements in array");
    return patch;
}

}  // namespace

std::optional<int> match_task_patch_field(std::string_view key) {
    // The match is exact and case-sensitive: "due_at" gives 7, "Due_at" gives nothing.
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (kFieldNames[i] == key) return static_cast<int>(i);
    }
    return std::nullopt;
}

TaskPatch deserialize_task_patch_arg(const nlohmann::json& value) {
    if (value.is_object()) return visit_task_patch_map(value);
    if (value.is_array()) return visit_task_patch_seq(value);
    // Null is refused too: a patch that changes nothing is sent as an empty object.
    refuse_type(value, "struct TaskPatch");
}

}  // namespace quillmark::app
