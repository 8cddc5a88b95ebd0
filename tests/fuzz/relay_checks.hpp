#pragma once
// What must hold for any reply of the assistant relay: a successful status with a whole body that
// is one JSON value gives that value, and the page receives it unchanged; every other reply gives
// exactly one of the fixed error texts, which carries an unsuccessful reply's body whole and is
// always valid UTF-8 (the page shows it as it comes).
//
// An input is the status line ("200", or "500 cut" for a body that broke off), a line feed and the
// body's bytes.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "assistant/relay_call.hpp"
#include "common/error.hpp"
#include "common/json_reader.hpp"
#include "common/text.hpp"

namespace quillmark::fuzzing {

class RelayRig {
  public:
    std::string check(std::string_view input) {
        const std::size_t feed = input.find('\n');
        if (feed == std::string_view::npos) return "";
        std::string_view head = input.substr(0, feed);
        const std::string body(input.substr(feed + 1));
        const bool cut = head.ends_with(" cut");
        if (cut) head.remove_suffix(4);
        long status = 0;
        const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), status);
        // An HTTP status has three digits.
        if (ec != std::errc() || end != head.data() + head.size() || status < 100 || status > 999)
            return "";

        nlohmann::json answer;
        std::optional<std::string> error;
        try {
            answer = assistant::read_relay_answer({status, body, !cut});
        } catch (const Error& e) {
            error = e.what();
        }
        if (error && !is_valid_utf8(*error)) return "an error text that is not UTF-8";

        if (status < 200 || status > 299) {
            if (!error) return "an unsuccessful status gave an answer";
            const std::string prefix = "AI request failed with " + std::to_string(status) + " ";
            if (!error->starts_with(prefix)) return "wrong failure text: " + *error;
            // Error texts travel as C strings (what()), so a NUL byte in the body ends the text.
            const std::string tail =
                cut ? "OpenAI did not return an error body." : body.substr(0, body.find('\0'));
            if (is_valid_utf8(tail) && !error->ends_with(": " + tail))
                return "the error does not end with the whole body: " + *error;
            return "";
        }
        constexpr std::string_view kUnreadable =
            "Could not read Quillmark AI's answer: error decoding response body";
        if (cut && error != kUnreadable) return "a body that broke off was not refused";
        if (error) return *error == kUnreadable ? "" : "wrong refusal: " + *error;
        const auto reference = nlohmann::json::parse(body, nullptr, false);
        if (reference.is_discarded() || answer != reference)
            return "the answer is not the value the body holds";
        // The bridge writes the answer for the page; the page must read the same value.
        const std::string written =
            answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (read_json(written) != answer) return "the answer changes on its way to the page";
        return "";
    }
};

}  // namespace quillmark::fuzzing
