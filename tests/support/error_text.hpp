#pragma once
// The text of the quillmark::Error a call throws, as the page would show it.
#include <string>

#include "common/error.hpp"

namespace quillmark::testing {

template <typename Call>
std::string error_of(Call call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace quillmark::testing
