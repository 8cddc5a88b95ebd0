#pragma once
// A real plan file, a legacy workspace folder beside it, and readers that turn rows into short
// texts so that tests can compare whole tables at once.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "legacy/import_records.hpp"
#include "legacy/import_run.hpp"
#include "support/plan_file.hpp"

namespace legacy_test {

namespace fs = std::filesystem;
using nlohmann::json;
using quillmark::legacy::ImportSummary;

inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Every row of a query as "col|col|...", NULL written as NULL.
inline std::vector<std::string> rows(SQLite::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    SQLite::Statement query(db, sql);
    while (query.executeStep()) {
        std::string line;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            if (i > 0) line += '|';
            const auto column = query.getColumn(i);
            line += column.isNull() ? std::string("NULL") : column.getString();
        }
        out.push_back(line);
    }
    return out;
}

// Every row of every table the import can touch, to show that a failed run left nothing behind.
inline std::vector<std::string> snapshot(SQLite::Database& db) {
    std::vector<std::string> all;
    for (const char* table : {"tasks", "task_files", "task_comments", "time_entries", "quick_notes",
                              "routines", "plan_activity", "plan_meta"}) {
        for (auto& row : rows(db, std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
            all.push_back(std::string(table) + ": " + row);
        }
    }
    return all;
}

inline std::vector<uint64_t> counts(const ImportSummary& s) {
    return {s.tasks, s.events, s.notes, s.routines, s.files, s.skipped};
}

class LegacyImportTest : public ::testing::Test {
  protected:
    static constexpr int64_t NOW = 1741000000;  // Mon 3 Mar 2025 11:06:40 UTC

    quillmark::plan::testing::PlanFile plan;
    quillmark::plan::Connection db = plan.open();
    quillmark::plan::testing::FixedClock clock{NOW};
    quillmark::plan::testing::ZoneScope zone{"UTC0"};
    fs::path root = fs::path(plan.folder()) / "Quillmark Workspace";
    fs::path data_file = root / "metadata" / "workspace-db.json";

    ImportSummary import_text(const std::string& text, int64_t now = NOW) {
        write_file(data_file, text);
        return quillmark::legacy::import_legacy_file(db, data_file, now);
    }
    ImportSummary import(const json& document, int64_t now = NOW) {
        return import_text(document.dump(2), now);
    }
    // The error text of a run that must fail.
    std::string import_error_at(const fs::path& file) {
        try {
            quillmark::legacy::import_legacy_file(db, file, NOW);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no error)";
    }
    std::string import_error(const std::string& text) {
        write_file(data_file, text);
        return import_error_at(data_file);
    }
    std::optional<std::string> imported_at() {
        const auto found =
            rows(db, "SELECT value FROM plan_meta WHERE key = 'quillmark_imported_at'");
        if (found.empty()) return std::nullopt;
        return found.front();
    }
};

}  // namespace legacy_test
