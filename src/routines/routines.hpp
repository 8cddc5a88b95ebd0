#pragma once
// Routines: recurring task templates that put a task on Today on chosen weekdays.
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/connection.hpp"
#include "plan/value_sets.hpp"

namespace quillmark::plan {

struct Routine {
    std::optional<int64_t> id;
    std::string title;
    std::string project;
    std::string priority = std::string(to_text(Priority::Normal));
    std::optional<int64_t> estimate_minutes;
    std::vector<uint8_t> days;             // 0 = Sunday ... 6 = Saturday
    std::optional<int64_t> remind_minute;  // minute of the local day
    bool active = true;
    std::optional<std::string> last_run_on;  // "%Y-%m-%d" of the last materialisation
};

// Reads a stored days text ("1,2,3"): pieces that are not a whole number 0..255 (optional "+") are
// skipped; order and repeats are kept.
std::vector<uint8_t> parse_days(std::string_view text);

// Reads the current row of a "SELECT * FROM routines" query, by column name.
Routine read_routine_row(SQLite::Statement& row);

// The nine keys in declaration order, every key present (absent optionals are null).
void to_json(nlohmann::ordered_json& out, const Routine& routine);

// Every routine, by title ignoring ASCII case.
std::vector<Routine> load_routines(Connection& db);

// Checks, stores (insert or update by id) and reads back a routine, all or nothing. Throws
// quillmark::Error with the refusal ("Give the routine a name.", "Pick at least one day.", ...).
Routine save_routine(Connection& db, const Routine& routine);

void delete_routine(Connection& db, int64_t id);

}  // namespace quillmark::plan
