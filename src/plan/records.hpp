#pragma once
// The planner's records as read from database rows. Texts of the value sets (status, priority,
// bucket) are kept as they were stored; see value_sets.hpp for the sets themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark::plan {

struct TaskFile {
    int64_t id = 0;
    std::string path;  // exactly as attached
    std::string name;  // last component of the path, fixed when attached
    int64_t added_at = 0;
    bool exists = false;  // whether the path's metadata could be read when the row was read
};

struct TaskComment {
    int64_t id = 0;
    std::string body;
    int64_t created_at = 0;
};

struct Task {
    int64_t id = 0;
    std::string title;
    std::string notes;
    std::string status;
    std::string priority;
    std::string bucket;
    std::string project;
    std::optional<int64_t> estimate_minutes;
    int64_t tracked_seconds = 0;
    std::optional<int64_t> timer_started_at;
    std::optional<int64_t> due_at;
    double sort_order = 0;
    int64_t created_at = 0;
    int64_t updated_at = 0;
    std::optional<int64_t> completed_at;
    std::optional<int64_t> remind_at;
    std::optional<int64_t> routine_id;
    std::vector<TaskFile> files;
    std::vector<TaskComment> comments;
};

struct QuickNote {
    int64_t id = 0;
    std::string body;
    int64_t created_at = 0;
    std::optional<int64_t> done_at;
};

struct ActivityEntry {
    int64_t id = 0;
    int64_t at = 0;
    std::optional<int64_t> task_id;
    std::string summary;
};

}  // namespace quillmark::plan
