#pragma once
// An optional value in a JSON record: the value itself, or null when there is none.
#include <nlohmann/json.hpp>

#include <optional>

namespace quillmark {

template <typename Json = nlohmann::json, typename T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace quillmark
