#pragma once
// Which failures are refusals: the store's and the operations' own errors (quillmark::Error with
// its sentence, SQLite::Exception with SQLite's message). Each front door turns them into its
// answer here, once, and lets anything else go on as the fault it is.
#include <SQLiteCpp/Exception.h>

#include <utility>

#include "common/error.hpp"

namespace quillmark::plan {

// Runs `body` and answers its Result, or Result::failure with the text of a refusal it threw.
template <class Result, class Body>
Result answer_or_refusal(Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const Error& error) {
        return Result::failure(error.what());
    } catch (const SQLite::Exception& error) {
        return Result::failure(error.what());
    }
}

}  // namespace quillmark::plan
