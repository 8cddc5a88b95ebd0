#pragma once
// A task patch as a short text, for comparing parsed patches in tables of cases.
#include <optional>
#include <sstream>
#include <string>

#include "plan/task_patch.hpp"

namespace quillmark::plan::testing {

// The fields a patch carries, in declaration order: "name=value" joined by "|"; a cleared
// three-state field shows as "name=null"; an absent one is left out.
inline std::string describe_patch(const TaskPatch& patch) {
    std::ostringstream out;
    const auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value) out << name << "=" << *value << "|";
    };
    const auto clearable = [&](const char* name, const std::optional<Cleared>& value) {
        if (!value) return;
        out << name << "=";
        if (*value) {
            out << **value;
        } else {
            out << "null";
        }
        out << "|";
    };
    text("title", patch.title);
    text("notes", patch.notes);
    text("status", patch.status);
    text("priority", patch.priority);
    text("bucket", patch.bucket);
    text("project", patch.project);
    clearable("estimate_minutes", patch.estimate_minutes);
    clearable("due_at", patch.due_at);
    clearable("remind_at", patch.remind_at);
    if (patch.sort_order) out << "sort_order=" << *patch.sort_order << "|";
    return out.str();
}

}  // namespace quillmark::plan::testing
