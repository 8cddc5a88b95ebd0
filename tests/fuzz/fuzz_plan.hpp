#pragma once
// The plan every fuzz input starts from: a small plan made once through the store, kept as a
// database image and copied back into an in-memory connection before each input, so that an input
// costs microseconds instead of a file that grows for the whole run. Also a snapshot of every row,
// to tell whether an input changed the plan.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "plan/database.hpp"
#include "plan/quick_notes.hpp"
#include "plan/task_files.hpp"
#include "plan/tasks.hpp"
#include "routines/routines.hpp"
#include "support/temp_folder.hpp"

namespace quillmark::fuzzing {

// Every input sees the same clock and time zone, so that a finding replays exactly.
inline constexpr int64_t kFuzzNow = 1'780'000'000;

inline void fix_clock_and_zone() {
    set_now_override(kFuzzNow);
    setenv("TZ", "UTC0", 1);
    tzset();
}

// Tasks in several buckets and states, with a running timer, files, updates, notes and a routine:
// enough for ids 1 to 3 to mean something to every command and tool.
inline void seed_plan(plan::Connection& db) {
    using plan::TaskPatch;
    plan::insert_task(db, "Call the bank", std::nullopt, std::nullopt);
    const auto report = plan::insert_task(db, "Write the report", "this_week", "Work");
    TaskPatch running;
    running.status = "in_progress";
    running.estimate_minutes = int64_t{45};
    running.due_at = kFuzzNow + 86'400;
    running.remind_at = kFuzzNow + 3'600;
    plan::apply_task_patch(db, report.id, running);
    plan::add_comment(db, report.id, "Outline done");
    plan::attach_file(db, report.id, "/srv/plan/report.md");
    const auto done = plan::insert_task(db, "Book the train", "backlog", std::nullopt);
    TaskPatch finished;
    finished.status = "done";
    plan::apply_task_patch(db, done.id, finished);
    plan::add_note(db, "Ask Sam about the budget\nand the dates");
    plan::add_note(db, "Buy stamps");
    plan::Routine standup;
    standup.title = "Stand-up notes";
    standup.days = {1, 2, 3, 4, 5};
    standup.remind_minute = 540;
    plan::save_routine(db, standup);
}

class PlanImage {
  public:
    // Builds the plan on a fresh in-memory connection and keeps its bytes.
    template <class Seed>
    explicit PlanImage(Seed seed) {
        plan::Connection db = plan::open_database(":memory:");
        plan::ensure_schema(db);
        seed(db);
        sqlite3_int64 size = 0;
        unsigned char* bytes = sqlite3_serialize(db.getHandle(), "main", &size, 0);
        if (bytes == nullptr) throw std::runtime_error("sqlite3_serialize failed");
        bytes_.assign(bytes, bytes + size);
        sqlite3_free(bytes);
    }

    // A connection opened the way the store opens every connection, holding the plan.
    plan::Connection open() const {
        plan::Connection db = plan::open_database(":memory:");
        restore(db);
        return db;
    }

    // Puts the plan back as it was made; `db` must have no transaction open.
    void restore(SQLite::Database& db) const {
        const auto size = static_cast<sqlite3_int64>(bytes_.size());
        auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes_.size()));
        if (copy == nullptr) throw std::bad_alloc();
        std::memcpy(copy, bytes_.data(), bytes_.size());
        const int rc =
            sqlite3_deserialize(db.getHandle(), "main", copy, size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
        if (rc != SQLITE_OK) throw std::runtime_error("sqlite3_deserialize failed");
        // The schema is read again here rather than by the next statement, which may belong to
        // the next input: each input then frees about what it allocates, and the fuzzer does not
        // run it a second time looking for a leak.
        db.exec("SELECT 1 FROM sqlite_schema LIMIT 1");
    }

  private:
    std::vector<unsigned char> bytes_;
};

using plan::testing::TempFolder;

// The seeded plan, with the clock and zone it was made under fixed for the inputs.
inline PlanImage seeded_plan_image() {
    fix_clock_and_zone();
    return PlanImage(seed_plan);
}

// Every row of every table, AUTOINCREMENT counters included, with each value's storage class, in
// a fixed order.
inline std::vector<std::string> snapshot(SQLite::Database& db) {
    std::vector<std::string> tables;
    {
        SQLite::Statement names(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (names.executeStep()) tables.push_back(names.getColumn(0).getString());
    }
    std::vector<std::string> rows;
    for (const std::string& table : tables) {
        // The names come from the schema itself, not from an input.
        SQLite::Statement query(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        while (query.executeStep()) {
            std::string row = table;
            for (int i = 0; i < query.getColumnCount(); ++i) {
                const SQLite::Column column = query.getColumn(i);
                row += '|';
                row += std::to_string(column.getType());
                row += ':';
                if (!column.isNull()) row += column.getString();
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace quillmark::fuzzing
