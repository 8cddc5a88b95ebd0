/*
 * Converts the planner's enum values to text and back by position: an enumerator's number is the
 * index of its text in the matching array, so enum and array must keep the same order.
 */
#include "plan/value_sets.hpp"

#include <string>

#include "common/error.hpp"

namespace quillmark::plan {

namespace {

template <typename Enum>
Enum parse_value(std::string_view value, const std::array<std::string_view, 4>& texts,
                 const char* field) {
    // The matching index becomes the enumerator: "waiting" is found at 2, which is
    // TaskStatus::Waiting.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == value) return static_cast<Enum>(i);
    }
    throw Error("Unknown " + std::string(field) + " \"" + std::string(value) + "\".");
}

}  // namespace

std::string_view to_text(TaskStatus status) {
    return TASK_STATUS_VALUES[static_cast<std::size_t>(status)];
}
std::string_view to_text(Priority priority) {
    return PRIORITY_VALUES[static_cast<std::size_t>(priority)];
}
std::string_view to_text(Bucket bucket) {
    return BUCKET_VALUES[static_cast<std::size_t>(bucket)];
}
// Labels don't parse back: parse_status compares with the stored texts, so it refuses "To do".
std::string_view status_label(TaskStatus status) {
    return TASK_STATUS_LABELS[static_cast<std::size_t>(status)];
}

TaskStatus parse_status(std::string_view value) {
    return parse_value<TaskStatus>(value, TASK_STATUS_VALUES, "status");
}
Priority parse_priority(std::string_view value) {
    return parse_value<Priority>(value, PRIORITY_VALUES, "priority");
}
Bucket parse_bucket(std::string_view value) {
    return parse_value<Bucket>(value, BUCKET_VALUES, "bucket");
}

}  // namespace quillmark::plan
