/*
 * Separates whole numbers above the signed range, flagged as too large, from values of other
 * kinds, which give an empty reading without the flag.
 */
#include "common/json_int64.hpp"

#include <limits>

namespace quillmark {

Int64Reading read_int64(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return {{}, true};
        return {static_cast<int64_t>(number), false};
    }
    if (value.is_number_integer()) return {value.get<int64_t>(), false};
    return {};
}

}  // namespace quillmark
