#pragma once
// The one exception type of the store and the command bodies: its text is the exact one-line
// message that reaches the page, the protocol client or standard error.
#include <stdexcept>
#include <string>

namespace quillmark {

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quillmark
