#pragma once
// The page's routine argument.
#include <nlohmann/json.hpp>

#include "routines/routines.hpp"

namespace quillmark::app {

// Reads the page's routine argument (an object, or an array of the fields in order). Throws
// quillmark::Error with the reader's reason for a value of the wrong shape.
plan::Routine routine_from_json(const nlohmann::json& value);

}  // namespace quillmark::app
