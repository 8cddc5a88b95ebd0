/*
 * Reads one argument of a command out of its JSON arguments as a typed value, or throws Error with
 * a text naming the key, the command and the reason. The readers at the end first look the key up
 * with find, then settle what absence means: the required ones refuse it, the optional ones return
 * nothing for an absent key or a JSON null. A value that is present goes through a kind check, and
 * a mismatch is worded by describe_value. Nothing is converted between kinds, so the text "5" is
 * not accepted as an integer.
 */
#include "shell/args.hpp"

#include "common/error.hpp"
#include "common/json_int64.hpp"

namespace quillmark::shell {

using nlohmann::json;

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::string missing_key(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string describe_value(const json& value) {
    // With the replace handler, invalid UTF-8 inside a string becomes a replacement character; the
    // default strict handler would throw the JSON library's own exception while a refusal is being
    // worded.
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "boolean `" + text + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer `" + text + "`";
        case json::value_t::number_float:
            return "floating point `" + text + "`";
        case json::value_t::string:
            // No backticks here, since the dumped text already carries its own quotes and escapes:
            // the text 5 reads as string "5", the number 5 as integer `5`.
            return "string " + text;
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

namespace {

// Returns a pointer into args, valid only while args lives unchanged. Arguments that are not an
// object count as lacking every key, and a key holding null is still found.
const json* find(const json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

[[noreturn]] void refuse(std::string_view command, std::string_view key, std::string_view reason) {
    throw Error(invalid_args(command, key, reason));
}

// A JSON number written as a whole number within the signed 64-bit range.
std::int64_t to_integer(const json& v, std::string_view command, std::string_view key) {
    const Int64Reading reading = read_int64(v);
    if (reading.value) return *reading.value;
    refuse(command, key,
           std::string(reading.too_large ? "invalid value: " : "invalid type: ") +
               describe_value(v) + ", expected i64");
}

std::string to_text(const json& v, std::string_view command, std::string_view key) {
    // Checked before get, which would otherwise throw the library's type error instead of Error
    // with the envelope.
    if (!v.is_string())
        refuse(command, key, "invalid type: " + describe_value(v) + ", expected a string");
    return v.get<std::string>();
}

}  // namespace

std::int64_t arg_integer(const json& args, std::string_view command, std::string_view key) {
    const json* v = find(args, key);
    if (!v) refuse(command, key, missing_key(command, key));
    return to_integer(*v, command, key);
}

std::string arg_text(const json& args, std::string_view command, std::string_view key) {
    const json* v = find(args, key);
    if (!v) refuse(command, key, missing_key(command, key));
    return to_text(*v, command, key);
}

std::optional<std::string> arg_optional_text(const json& args, std::string_view command,
                                             std::string_view key) {
    const json* v = find(args, key);
    if (!v || v->is_null()) return std::nullopt;
    return to_text(*v, command, key);
}

std::optional<std::int64_t> arg_optional_integer(const json& args, std::string_view command,
                                                 std::string_view key) {
    const json* v = find(args, key);
    if (!v || v->is_null()) return std::nullopt;
    return to_integer(*v, command, key);
}

std::optional<bool> arg_optional_bool(const json& args, std::string_view command,
                                      std::string_view key) {
    const json* v = find(args, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_boolean())
        refuse(command, key, "invalid type: " + describe_value(*v) + ", expected a boolean");
    return v->get<bool>();
}

// Returns a reference into args rather than a copy, so args must outlive its use. A null value is
// passed on as it is; only absence is refused.
const json& arg_any(const json& args, std::string_view command, std::string_view key) {
    const json* v = find(args, key);
    if (!v) refuse(command, key, missing_key(command, key));
    return *v;
}

}  // namespace quillmark::shell
