// bench_legacy_import <folder> <tasks>: writes a legacy workspace of <tasks> tasks, each with work
// sessions, updates and logged time, into <folder>, imports it into a fresh plan file and prints
// the time taken. It then writes every row the import made as plain INSERT statements in one
// transaction (rows.sql) and makes an empty plan file (baseline.sqlite), for the baseline run of
// the sqlite3 command line by bench.sh.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "legacy/import_run.hpp"
#include "plan/database.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Formats seconds since the epoch as UTC text; 1735689600 gives 2025-01-01T00:00:00Z. The Z is
// literal text in the format, and it holds only because gmtime_r fills the fields in UTC whatever
// the machine's time zone.
std::string at(int64_t instant) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm fields{};
    gmtime_r(&t, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

// Everything is derived from the task's index, so the same count gives the same workspace on each
// run. Task 5, for example, is "In Progress" in "this-week" with priority P2, an estimate of 35
// minutes and 30 actual minutes. Status and bucket both follow i % 4, so they vary together: a
// "Done" task is always in "today".
json workspace(int tasks) {
    static const char* statuses[] = {"Done", "In Progress", "Waiting", "Open"};
    static const char* buckets[] = {"today", "this-week", "next-week", "someday"};
    const int64_t base = 1735689600;  // 1 Jan 2025
    json list = json::array();
    for (int i = 0; i < tasks; ++i) {
        const int64_t created = base + i * 600;
        json task = {{"id", "task-" + std::to_string(i)},
                     {"title", "Legacy task number " + std::to_string(i)},
                     {"status", statuses[i % 4]},
                     {"priority", i % 3 == 0 ? "P1" : "P2"},
                     {"sprintBucket", buckets[i % 4]},
                     {"createdAt", at(created)},
                     {"updatedAt", at(created + 3600)},
                     {"notes", "Carried over from the old workspace"},
                     {"nextStep", "Check with the team"},
                     {"owner", "Ann"},
                     {"dueDate", "2025-06-30"},
                     {"estimateMinutes", 30 + i % 90},
                     {"actualMinutes", 25 + i % 60}};
        // The json library reads a braced list as an object only when each element is a pair
        // starting with a string. The inner lists therefore become objects and the outer one an
        // array. The two sessions last 1800 and 900 seconds.
        task["workSessions"] = {
            {{"startedAt", at(created + 60)}, {"endedAt", at(created + 1860)}},
            {{"startedAt", at(created + 7200)}, {"endedAt", at(created + 8100)}}};
        task["comments"] = {{{"text", "Started on it"}, {"createdAt", at(created + 120)}},
                            {{"text", "Waiting for feedback"}, {"createdAt", at(created + 9000)}}};
        // The second entry gives its minutes as text and has no note, so the import meets both
        // forms of the field in every task.
        task["timeEntries"] = {
            {{"minutes", 30}, {"note", "first pass"}, {"createdAt", at(created + 1900)}},
            {{"minutes", "15"}, {"createdAt", at(created + 8200)}}};
        list.push_back(std::move(task));
    }
    return {{"version", 3}, {"tasks", std::move(list)}};
}

// Chooses the literal by the type of the stored value, not by the column's declared type. Whatever
// is not null, integer or float is written as quoted text.
std::string sql_value(const SQLite::Column& column) {
    if (column.isNull()) return "NULL";
    if (column.isInteger()) return std::to_string(column.getInt64());
    if (column.isFloat()) {
        char text[64];
        // Seventeen significant digits are enough for a double to read back as exactly the same
        // value.
        std::snprintf(text, sizeof text, "%.17g", column.getDouble());
        return text;
    }
    std::string quoted = "'";
    for (const char c : column.getString()) {
        quoted += c;
        // SQL escapes a quote inside a string by doubling it: O'Brien becomes 'O''Brien'.
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

// Every row of the table as one INSERT statement each, with the same values.
size_t dump_rows(SQLite::Database& db, const std::string& table, const std::string& columns,
                 std::ostream& out) {
    // The same column list serves the SELECT and the INSERT, which keeps values and names in step.
    // ORDER BY 1 sorts by the first column listed, so callers put the id or key there.
    SQLite::Statement query(db, "SELECT " + columns + " FROM " + table + " ORDER BY 1");
    size_t count = 0;
    while (query.executeStep()) {
        out << "INSERT INTO " << table << " (" << columns << ") VALUES (";
        for (int i = 0; i < query.getColumnCount(); ++i) {
            if (i > 0) out << ", ";
            out << sql_value(query.getColumn(i));
        }
        out << ");\n";
        ++count;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_legacy_import <folder> <tasks>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const int tasks = std::atoi(argv[2]);
    const fs::path data_file = folder / "Workspace" / "metadata" / "workspace-db.json";
    fs::create_directories(data_file.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import reads it.
    std::ofstream(data_file) << workspace(tasks).dump(2);

    const std::string plan_path = (folder / "import.sqlite").string();
    quillmark::plan::Connection db = quillmark::plan::open_database(plan_path);
    // The schema is made before the clock starts, so the measured time covers the import call
    // alone.
    quillmark::plan::ensure_schema(db);

    const auto start = std::chrono::steady_clock::now();
    const auto summary = quillmark::legacy::import_legacy_file(db, data_file, 1741000000);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A time for a partial import would be meaningless, so a differing count ends the run before
    // rows.sql is written.
    if (summary.tasks != static_cast<uint64_t>(tasks)) {
        std::cerr << "imported " << summary.tasks << " tasks, expected " << tasks << "\n";
        return 1;
    }

    std::ofstream sql(folder / "rows.sql");
    sql << "PRAGMA foreign_keys = ON;\nPRAGMA synchronous = NORMAL;\nBEGIN;\n";
    // Tasks go out first because later tables refer to them through task_id, and foreign keys are
    // being enforced. Ids are written explicitly, so those references still match.
    size_t rows = dump_rows(db, "tasks",
                            "id, title, notes, status, priority, bucket, project, "
                            "estimate_minutes, tracked_seconds, timer_started_at, due_at, "
                            "sort_order, created_at, updated_at, completed_at, external_id",
                            sql);
    rows += dump_rows(db, "time_entries", "id, task_id, started_at, ended_at", sql);
    rows += dump_rows(db, "task_comments", "id, task_id, body, created_at", sql);
    rows += dump_rows(db, "plan_activity", "id, at, task_id, summary", sql);
    rows += dump_rows(db, "plan_meta", "key, value", sql);
    sql << "COMMIT;\n";

    // The baseline's plan file: the same schema and settings, no rows.
    {
        quillmark::plan::Connection baseline =
            quillmark::plan::open_database((folder / "baseline.sqlite").string());
        quillmark::plan::ensure_schema(baseline);
    }

    std::printf("%d tasks, %zu rows, data file %.1f MB\n", tasks, rows,
                static_cast<double>(fs::file_size(data_file)) / 1e6);
    std::printf("import_seconds %.4f\n", seconds);
    return 0;
}
