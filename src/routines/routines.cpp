#include "routines/routines.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "plan/activity.hpp"
#include "plan/database.hpp"
#include "plan/json_fields.hpp"
#include "plan/records.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {
namespace {

constexpr const char* EXPECT_DAY = "a whole number from 0 to 255";

std::vector<uint8_t> read_days(const nlohmann::json& value) {
    if (!value.is_array()) refuse_type(value, "an array of days");
    std::vector<uint8_t> days;
    for (const nlohmann::json& day : value) {
        if (!day.is_number_integer()) refuse_type(day, EXPECT_DAY);
        if (day.is_number_unsigned() ? day.get<uint64_t>() > 255
                                     : (day.get<int64_t>() < 0 || day.get<int64_t>() > 255)) {
            throw Error("invalid value: " + describe_json_value(day) + ", expected " + EXPECT_DAY);
        }
        days.push_back(static_cast<uint8_t>(day.get<int64_t>()));
    }
    return days;
}

bool read_bool(const nlohmann::json& value) {
    if (!value.is_boolean()) refuse_type(value, "a boolean");
    return value.get<bool>();
}

// Field readers in declaration order, shared by the object and the array form.
using FieldReader = void (*)(Routine&, const nlohmann::json&);
struct Field {
    std::string_view name;
    FieldReader read;
};
constexpr Field FIELDS[] = {
    {"id", [](Routine& r, const nlohmann::json& v) { r.id = read_optional_i64(v); }},
    {"title", [](Routine& r, const nlohmann::json& v) { r.title = read_string(v); }},
    {"project", [](Routine& r, const nlohmann::json& v) { r.project = read_string(v); }},
    {"priority", [](Routine& r, const nlohmann::json& v) { r.priority = read_string(v); }},
    {"estimate_minutes",
     [](Routine& r, const nlohmann::json& v) { r.estimate_minutes = read_optional_i64(v); }},
    {"days", [](Routine& r, const nlohmann::json& v) { r.days = read_days(v); }},
    {"remind_minute",
     [](Routine& r, const nlohmann::json& v) { r.remind_minute = read_optional_i64(v); }},
    {"active", [](Routine& r, const nlohmann::json& v) { r.active = read_bool(v); }},
    {"last_run_on",
     [](Routine& r, const nlohmann::json& v) { r.last_run_on = read_optional_string(v); }},
};
constexpr size_t FIELD_COUNT = std::size(FIELDS);
constexpr size_t REQUIRED_POSITIONS = 6;  // id .. days; the last three may be left off

Routine routine_from_object(const nlohmann::json& object) {
    Routine routine;
    bool seen[FIELD_COUNT] = {};
    for (const auto& [key, value] : object.items()) {
        for (size_t i = 0; i < FIELD_COUNT; ++i) {
            if (FIELDS[i].name == key) {
                FIELDS[i].read(routine, value);
                seen[i] = true;
            }
        }
    }
    for (const size_t required : {size_t{1}, size_t{5}}) {  // title, days
        if (!seen[required]) {
            throw Error("missing field `" + std::string(FIELDS[required].name) + "`");
        }
    }
    return routine;
}

Routine routine_from_array(const nlohmann::json& array) {
    const size_t length = array.size();
    Routine routine;
    for (size_t i = 0; i < length && i < FIELD_COUNT; ++i) FIELDS[i].read(routine, array[i]);
    if (length < 2) throw Error("invalid length 1, expected struct Routine with 9 elements");
    if (length < REQUIRED_POSITIONS) {
        throw Error("invalid length 5, expected struct Routine with 9 elements");
    }
    if (length > FIELD_COUNT) {
        throw Error("invalid length " + std::to_string(length) +
                    ", expected fewer elements in array");
    }
    return routine;
}

// A day piece of the stored text: decimal 0..255 with an optional leading "+".
std::optional<uint8_t> parse_day_piece(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size() || value > 255) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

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
        statement.bind(index);
    }
}

Routine read_back(SQLite::Database& db, int64_t id) {
    SQLite::Statement query(db, "SELECT * FROM routines WHERE id = ?1");
    query.bind(1, id);
    require_row(query);
    return read_routine_row(query);
}

}  // namespace

std::vector<uint8_t> parse_days(std::string_view text) {
    std::vector<uint8_t> days;
    size_t start = 0;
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

Routine routine_from_json(const nlohmann::json& value) {
    if (value.is_object()) return routine_from_object(value);
    if (value.is_array()) return routine_from_array(value);
    refuse_type(value, "struct Routine");
}

std::vector<Routine> load_routines(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT * FROM routines ORDER BY title COLLATE NOCASE");
    std::vector<Routine> routines;
    while (query.executeStep()) routines.push_back(read_routine_row(query));
    return routines;
}

Routine save_routine(SQLite::Database& db, const Routine& routine) {
    const std::string title = trim(routine.title);
    if (title.empty()) throw Error("Give the routine a name.");
    parse_priority(routine.priority);

    std::vector<uint8_t> days;
    std::copy_if(routine.days.begin(), routine.days.end(), std::back_inserter(days),
                 [](uint8_t day) { return day < 7; });
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.empty()) throw Error("Pick at least one day.");
    if (routine.remind_minute && static_cast<uint64_t>(*routine.remind_minute) > 1439) {
        throw Error("Pick a reminder time within the day.");
    }
    const std::string project = trim(routine.project);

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
        const int64_t id = db.getLastInsertRowid();
        log_activity(db, std::nullopt, routine_added_sentence(title));
        return read_back(db, id);
    });
}

void delete_routine(SQLite::Database& db, int64_t id) {
    SQLite::Statement statement(db, "DELETE FROM routines WHERE id = ?1");
    statement.bind(1, id);
    statement.exec();
}

}  // namespace quillmark::plan
