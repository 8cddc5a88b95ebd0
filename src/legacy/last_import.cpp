#include "legacy/last_import.hpp"

#include <SQLiteCpp/Statement.h>

#include <charconv>
#include <exception>
#include <string_view>

namespace quillmark::legacy {

namespace {

// An optional sign, then one or more ASCII digits, within the signed 64-bit range; nothing else.
std::optional<int64_t> parse_whole_number(std::string_view text) {
    const size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() == sign) return std::nullopt;
    for (size_t i = sign; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    const std::string_view number = text[0] == '+' ? text.substr(1) : text;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int64_t> read_last_import_time(plan::Connection& db) {
    try {
        SQLite::Statement query(db,
                                "SELECT value FROM plan_meta WHERE key = 'quillmark_imported_at'");
        if (!query.executeStep()) return std::nullopt;
        const SQLite::Column value = query.getColumn(0);
        if (!value.isText()) return std::nullopt;
        return parse_whole_number(value.getString());
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable record reads as no record
    }
}

}  // namespace quillmark::legacy
