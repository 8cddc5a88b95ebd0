/*
 * Translates a tool call's arguments into a partial update in which each date and the estimate has
 * three states: no outer value leaves the field alone, an empty Cleared erases it, and a filled
 * one sets it. Nothing is stored here.
 */
#include "mcp/task_fields.hpp"

#include "common/error.hpp"
#include "common/json_int64.hpp"
#include "mcp/local_dates.hpp"
#include "mcp/tools.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

// A date key: absent or not a text leaves the field, the empty text clears it, any other text is
// converted (and may be refused).
std::optional<plan::Cleared> read_instant(const json& args, const char* key,
                                          int64_t (*convert)(std::string_view)) {
    // A JSON null is not a string, so it leaves a date alone; only "" clears one.
    const auto text = get_string_arg(args, key);
    if (!text) return std::nullopt;
    if (text->empty()) return plan::Cleared{};
    return plan::Cleared{convert(*text)};
}

int64_t due_instant(std::string_view text) {
    // The offset is elapsed time: on a day that skips an hour after midnight, 61200 seconds land
    // on 18:00.
    return parse_local_date(text) + DUE_DAY_OFFSET_SECONDS;
}

}  // namespace

plan::TaskPatch parse_task_fields(const json& args) {
    plan::TaskPatch patch;
    if (const auto it = args.find("estimate_minutes"); it != args.end()) {
        // Unlike the dates, the estimate is cleared by null, and a value of the wrong type is
        // refused instead of ignored.
        if (it->is_null()) {
            patch.estimate_minutes = plan::Cleared{};
        } else if (auto minutes = as_int64(*it)) {
            patch.estimate_minutes = plan::Cleared{*minutes};
        } else {
            throw Error("estimate_minutes must be a whole number.");
        }
    }
    patch.due_at = read_instant(args, "due_date", due_instant);
    patch.remind_at = read_instant(args, "remind_at", parse_local_datetime);
    patch.title = get_string_arg(args, "title");
    patch.notes = get_string_arg(args, "notes");
    patch.status = get_string_arg(args, "status");
    patch.priority = get_string_arg(args, "priority");
    patch.bucket = get_string_arg(args, "bucket");
    patch.project = get_string_arg(args, "project");
    return patch;
}

}  // namespace quillmark::mcp
