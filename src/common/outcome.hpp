#pragma once
// What a call through either front door answers: a value, the same answer already written as text,
// or one line of error text. The page's commands and the protocol's tools differ only in the JSON
// value they build and in the form of a written answer.
#include <optional>
#include <string>
#include <utility>

namespace quillmark {

template <class Value, class Written>
struct Outcome {
    Value value{};                     // the answer, unless it was written or refused
    std::optional<std::string> error;  // set when refused
    std::optional<Written> written;    // the answer as text, when the body wrote it as it went

    bool ok() const { return !error.has_value(); }
    static Outcome success(Value answer) { return {std::move(answer), {}, {}}; }
    static Outcome success_written(Written text) { return {Value{}, {}, std::move(text)}; }
    static Outcome failure(std::string text) { return {Value{}, std::move(text), {}}; }
};

}  // namespace quillmark
