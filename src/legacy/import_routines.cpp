// Legacy routines become planner routines on the weekdays their frequency names.
#include <SQLiteCpp/Statement.h>

#include "legacy/import_routines.hpp"
#include "legacy/legacy_values.hpp"
#include "legacy/walk_context.hpp"

namespace quillmark::legacy {

namespace {

// ROUTINE_WINDOW_MINUTES: the reminder's minute of the day for a preferred window.
int window_minute(const nlohmann::json& routine) {
    // Only the first entry of the list counts. A missing or empty list, or a first entry that is
    // not text, keeps "morning", which like any unknown word falls through to 540, 9:00; the other
    // results are 14:00, 11:00 and 16:00.
    std::string window = "morning";
    if (routine.is_object()) {
        const auto windows = routine.find("preferredWindows");
        if (windows != routine.end() && windows->is_array() && !windows->empty() &&
            windows->front().is_string()) {
            window = windows->front().get<std::string>();
        }
    }
    if (window == "pm" || window == "afternoon") return 840;
    if (window == "noon" || window == "lunch" || window == "midday") return 660;
    if (window == "late" || window == "evening" || window == "late-day") return 960;
    return 540;
}

}  // namespace

std::vector<int64_t> collect_weekdays(const std::vector<const nlohmann::json*>& values) {
    std::vector<int64_t> days;
    // The list [1, "2", 7, 3, 3.0] gives 1 and 3. Unsigned numbers are tested first because
    // is_number_integer is true for them too; the second branch takes signed ones, which need a
    // lower bound as well.
    for (const auto* value : values) {
        // Only numbers written whole: 1.0 and 1e0 are read as fractions by the JSON reader.
        if (value->is_number_unsigned() && value->get<uint64_t>() <= 6) {
            days.push_back(static_cast<int64_t>(value->get<uint64_t>()));
        } else if (value->is_number_integer() && !value->is_number_unsigned() &&
                   value->get<int64_t>() >= 0 && value->get<int64_t>() <= 6) {
            days.push_back(value->get<int64_t>());
        }
    }
    return days;
}

// Days 1, 3 and 5 become "1,3,5"; an empty list gives an empty text.
std::string format_days(const std::vector<int64_t>& days) {
    std::string text;
    for (size_t i = 0; i < days.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(days[i]);
    }
    return text;
}

void import_legacy_routine(WalkContext& walk, const nlohmann::json& routine) {
    const auto external_id = new_external_id(walk, routine, ImportedTable::Routines);
    if (!external_id) return;
    // ROUTINE_FREQUENCY_RULE.
    const std::string frequency = get_text(routine, "frequency");
    std::vector<int64_t> days;
    // A monthly routine has no weekday form here and is counted as skipped. The match is by exact
    // letter case, so "Monthly" reaches the last branch and becomes a daily routine.
    if (frequency == "monthly") {
        ++walk.summary.skipped;
        return;
    } else if (frequency == "weekdays") {
        days = {1, 2, 3, 4, 5};
    } else if (frequency == "weekly") {
        days = collect_weekdays(get_array(routine, "days"));
        // A weekly routine without one usable day falls back to day 1, so the row never gets an
        // empty day list.
        if (days.empty()) days = {1};
    } else {
        // A missing or unknown frequency means every day.
        days = {0, 1, 2, 3, 4, 5, 6};
    }
    const std::string title_text = first_non_blank(routine, {"title", "name"});
    bool active = true;
    if (routine.is_object()) {
        const auto flag = routine.find("active");
        // Only a real JSON boolean can switch the routine off; 0 or the text "false" leaves it
        // active.
        if (flag != routine.end() && flag->is_boolean()) active = flag->get<bool>();
    }
    const std::optional<int64_t> estimate = at_least_one(get_number(routine, "durationMinutes"));
    const int64_t created_at = parse_timestamp(get_text(routine, "createdAt")).value_or(walk.now);

    SQLite::Statement insert(
        walk.db,
        "INSERT INTO routines (title, project, priority, estimate_minutes, days, remind_minute, "
        "active, created_at, external_id)\n"
        "             VALUES (?1, '', 'normal', ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, title_text.empty() ? std::string("Routine") : title_text);
    bind_optional(insert, 2, estimate);
    insert.bind(3, format_days(days));
    insert.bind(4, window_minute(routine));
    insert.bind(5, active ? 1 : 0);
    insert.bind(6, created_at);
    insert.bind(7, *external_id);
    insert.exec();
    ++walk.summary.routines;
}

}  // namespace quillmark::legacy
