#pragma once
// The planner's three value sets: their stored texts, the status labels, and the checks that
// accept a value from outside. Records keep these as plain texts (a row written by another program
// may hold anything); the operations that accept a value from outside check it with parse_*.
#include <array>
#include <string_view>

namespace quillmark::plan {

enum class TaskStatus { Todo, InProgress, Waiting, Done };
enum class Priority { Low, Normal, High, Urgent };
enum class Bucket { Today, ThisWeek, NextWeek, Backlog };

inline constexpr std::array<std::string_view, 4> TASK_STATUS_VALUES = {"todo", "in_progress",
                                                                       "waiting", "done"};
inline constexpr std::array<std::string_view, 4> TASK_STATUS_LABELS = {"To do", "In progress",
                                                                       "Waiting", "Done"};
inline constexpr std::array<std::string_view, 4> PRIORITY_VALUES = {"low", "normal", "high",
                                                                    "urgent"};
inline constexpr std::array<std::string_view, 4> BUCKET_VALUES = {"today", "this_week", "next_week",
                                                                  "backlog"};

std::string_view to_text(TaskStatus status);
std::string_view to_text(Priority priority);
std::string_view to_text(Bucket bucket);
std::string_view status_label(TaskStatus status);  // "To do", "In progress", "Waiting", "Done"

// Exact, case-sensitive, untrimmed comparison with the set. A refused value throws
// quillmark::Error with `Unknown <field> "<value>".` (field: status, priority, bucket).
TaskStatus parse_status(std::string_view value);
Priority parse_priority(std::string_view value);
Bucket parse_bucket(std::string_view value);

}  // namespace quillmark::plan
