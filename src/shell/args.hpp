#pragma once
// Reading a command's arguments by key and kind, with the shell's refusal texts:
// "invalid args `{key}` for command `{name}`: {reason}".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark::shell {

// The refusal envelope around a reason.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);
// "command {name} missing required key {key}"
std::string missing_key(std::string_view command, std::string_view key);
// What the JSON value is, as a mismatch description names it ("string \"5\"", "null").
std::string describe_value(const nlohmann::json& value);

// Each reader throws quillmark::Error with the full envelope when the key cannot be read.
std::int64_t arg_integer(const nlohmann::json& args, std::string_view command,
                         std::string_view key);
std::string arg_text(const nlohmann::json& args, std::string_view command, std::string_view key);
std::optional<std::string> arg_optional_text(const nlohmann::json& args, std::string_view command,
                                             std::string_view key);
std::optional<std::int64_t> arg_optional_integer(const nlohmann::json& args,
                                                 std::string_view command, std::string_view key);
std::optional<bool> arg_optional_bool(const nlohmann::json& args, std::string_view command,
                                      std::string_view key);
const nlohmann::json& arg_any(const nlohmann::json& args, std::string_view command,
                              std::string_view key);

}  // namespace quillmark::shell
