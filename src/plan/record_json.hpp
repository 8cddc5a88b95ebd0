#pragma once
// The JSON form in which the page receives each record, keys in declaration order: nlohmann's
// conversion hooks, so records and vectors of records convert with `ordered_json j = x;`.
#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "plan/records.hpp"

namespace quillmark::plan {

void to_json(nlohmann::ordered_json& out, const TaskFile& file);
void to_json(nlohmann::ordered_json& out, const TaskComment& comment);
void to_json(nlohmann::ordered_json& out, const Task& task);
void to_json(nlohmann::ordered_json& out, const QuickNote& note);
void to_json(nlohmann::ordered_json& out, const ActivityEntry& entry);

// A task's JSON form written straight into a text, the same bytes as its tree's.
void write_json(JsonText& out, const Task& task);

template <typename Record>
nlohmann::ordered_json to_json(const Record& record) {
    nlohmann::ordered_json out;
    to_json(out, record);
    return out;
}

}  // namespace quillmark::plan
