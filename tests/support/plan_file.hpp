#pragma once
// Test fixtures: a real plan file in a fresh temporary folder, a fixed store clock and a time zone
// set for the scope of a test.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "common/clock.hpp"
#include "plan/database.hpp"

namespace quillmark::testing {

class PlanFile {
  public:
    PlanFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlm-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        path_ = folder_ + "/quillmark.sqlite";
        SQLite::Database db = plan::open_database(path_);
        plan::ensure_schema(db);
    }
    ~PlanFile() { std::filesystem::remove_all(folder_); }
    PlanFile(const PlanFile&) = delete;
    PlanFile& operator=(const PlanFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    SQLite::Database open() const { return plan::open_database(path_); }

  private:
    std::string folder_;
    std::string path_;
};

// Fixes now_seconds() for the scope.
class FixedClock {
  public:
    explicit FixedClock(int64_t now) { set(now); }
    ~FixedClock() { set_now_override(std::nullopt); }
    void set(int64_t now) { set_now_override(now); }
};

// Sets TZ (a POSIX rule string needs no tz database) for the scope.
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

// The one number a query yields.
inline int64_t scalar(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement query(db, sql);
    query.executeStep();
    return query.getColumn(0).getInt64();
}

}  // namespace quillmark::testing
