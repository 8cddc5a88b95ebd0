#pragma once
// Weekday lists of imported routines.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmark::legacy {

// The values that are JSON numbers written as whole numbers from 0 to 6, in order, repeats kept.
std::vector<int64_t> collect_weekdays(const std::vector<const nlohmann::json*>& values);

// Decimal texts joined by "," in the order given.
std::string format_days(const std::vector<int64_t>& days);

}  // namespace quillmark::legacy
