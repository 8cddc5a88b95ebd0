/*
 * Stores routines in the SQLite table "routines" and turns them into structs and JSON. Days live
 * in one text column: saving writes them as a comma-separated list, and reading parses that text
 * leniently. A save cleans and checks the input before it takes the write lock, then updates or
 * inserts, and returns the row as read back from the table. Loading and the read-back share one
 * row reader, so both give a row the same meaning.
 */
#include "routines/routines.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "plan/activity.hpp"
#include "plan/columns.hpp"
#include "plan/database.hpp"
#include "plan/value_sets.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {
namespace {

// A day piece of the stored text: decimal 0..255 with an optional leading "+".
std::optional<uint8_t> parse_day_piece(std::string_view piece) {
    // One sign at most is taken off: "+5" gives 5, while "++5" and a lone "+" are refused.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The end check refuses trailing characters such as "3x"; from_chars accepts no minus sign for
    // an unsigned target, so "-1" fails too.
    if (error != std::errc() || end != piece.data() + piece.size() || value > 255) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

// The inverse of parse_days for a clean list: {1, 3, 5} becomes "1,3,5", and an empty list an
// empty text.
std::string days_text(const std::vector<uint8_t>& days) {
    std::string text;
    for (const uint8_t day : days) {
        if (!text.empty()) text += ',';
        text += std::to_string(day);
    }
    return text;
}

void bind_optional(SQLite::Statement& statement, int index, const std::optional<int64_t>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        // Binding without a value stores SQL NULL, which keeps "not set" distinct from 0.
        statement.bind(index);
    }
}

// Taking the result from the table gives columns a save does not write, such as last_run_on, their
// stored value instead of the caller's.
Routine read_back(Connection& db, int64_t id) {
    SQLite::Statement query(db, "SELECT * FROM routines WHERE id = ?1");
    query.bind(1, id);
    require_row(query);
    return read_routine_row(query);
}

}  // namespace

std::vector<uint8_t> parse_days(std::string_view text) {
    std::vector<uint8_t> days;
    size_t start = 0;
    // The bound is inclusive so that a last empty piece is still a valid substr. For "1,2" start
    // goes 0, 2, 4 and the loop ends.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (auto day = parse_day_piece(trim(text.substr(start, comma - start)))) {
            days.push_back(*day);
        }
        start = comma + 1;
    }
    return days;
}

Routine read_routine_row(SQLite::Statement& row) {
    Routine routine;
    const auto at = [&row](const char* name) { return row.getColumnIndex(name); };
    routine.days = parse_days(column_text(row, at("days")));
    routine.id = column_optional_int(row, at("id"));
    routine.title = column_text(row, at("title"));
    routine.project = column_text(row, at("project"));
    routine.priority = column_text(row, at("priority"));
    routine.estimate_minutes = column_optional_int(row, at("estimate_minutes"));
    routine.remind_minute = column_optional_int(row, at("remind_minute"));
    routine.active = column_bool(row, at("active"));
    routine.last_run_on = column_optional_text(row, at("last_run_on"));
    return routine;
}

void to_json(nlohmann::ordered_json& out, const Routine& routine) {
    const auto optional = [](const auto& value) -> nlohmann::ordered_json {
        if (!value) return nullptr;
        return *value;
    };
    // Made an array explicitly, so that no days come out as [] and not null.
    nlohmann::ordered_json days = nlohmann::ordered_json::array();
    for (const uint8_t day : routine.days) days.push_back(static_cast<int>(day));
    out = nlohmann::ordered_json::object();
    out["id"] = optional(routine.id);
    out["title"] = routine.title;
    out["project"] = routine.project;
    out["priority"] = routine.priority;
    out["estimate_minutes"] = optional(routine.estimate_minutes);
    out["days"] = std::move(days);
    out["remind_minute"] = optional(routine.remind_minute);
    out["active"] = routine.active;
    out["last_run_on"] = optional(routine.last_run_on);
}

std::vector<Routine> load_routines(Connection& db) {
    SQLite::Statement query(db, "SELECT * FROM routines ORDER BY title COLLATE NOCASE");
    std::vector<Routine> routines;
    while (query.executeStep()) routines.push_back(read_routine_row(query));
    return routines;
}

Routine save_routine(Connection& db, const Routine& routine) {
    const std::string title = trim(routine.title);
    if (title.empty()) throw Error("Give the routine a name.");
    parse_priority(routine.priority);

    std::vector<uint8_t> days;
    // Days outside 0..6 are dropped without an error. Sorting must come before unique, which only
    // removes neighbours: {5, 1, 9, 1} becomes {1, 5}.
    std::copy_if(routine.days.begin(), routine.days.end(), std::back_inserter(days),
                 [](uint8_t day) { return day < 7; });
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.empty()) throw Error("Pick at least one day.");
    // The unsigned cast turns a negative minute into a huge number, so one comparison refuses both
    // ends; 1439 is 23:59.
    if (routine.remind_minute && static_cast<uint64_t>(*routine.remind_minute) > 1439) {
        throw Error("Pick a reminder time within the day.");
    }
    const std::string project = trim(routine.project);

    // Both statements must keep parameters 1 to 7 in this order; parameter 8 is the id in the
    // update and the creation time in the insert.
    const auto bind_fields = [&](SQLite::Statement& statement) {
        statement.bind(1, title);
        statement.bind(2, project);
        statement.bind(3, routine.priority);
        bind_optional(statement, 4, routine.estimate_minutes);
        statement.bind(5, days_text(days));
        bind_optional(statement, 6, routine.remind_minute);
        statement.bind(7, routine.active ? 1 : 0);
    };

    // The row, the sentence of a new one and the read-back stand or fall together.
    return with_write_lock(db, [&] {
        if (routine.id) {
            {
                SQLite::Statement update(db,
                                         "UPDATE routines SET title = ?1, project = ?2, "
                                         "priority = ?3, estimate_minutes = ?4, days = ?5, "
                                         "remind_minute = ?6, active = ?7 WHERE id = ?8");
                bind_fields(update);
                update.bind(8, *routine.id);
                // SQLite counts matched rows even when no value changes, so zero means the id is
                // gone.
                if (update.exec() == 0) throw Error("That routine no longer exists.");
            }
            return read_back(db, *routine.id);
        }
        {
            SQLite::Statement insert(db,
                                     "INSERT INTO routines (title, project, priority, "
                                     "estimate_minutes, days, remind_minute, active, created_at) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            bind_fields(insert);
            insert.bind(8, now_seconds());
            insert.exec();
        }
        // Read before the activity is logged, since another insert on this connection would
        // replace the last row id.
        const int64_t id = db.getLastInsertRowid();
        log_activity(db, std::nullopt, routine_added_sentence(title));
        return read_back(db, id);
    });
}

void delete_routine(Connection& db, int64_t id) {
    // An unknown id deletes nothing and raises no error, unlike an update.
    SQLite::Statement statement(db, "DELETE FROM routines WHERE id = ?1");
    statement.bind(1, id);
    statement.exec();
}

}  // namespace quillmark::plan
