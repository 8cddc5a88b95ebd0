#pragma once
// Test fixtures: a real plan file in a fresh temporary folder, a fixed store clock and a time zone
// set for the scope of a test.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "common/clock.hpp"
#include "plan/database.hpp"
#include "plan/store_fixture.hpp"

namespace quillmark::plan::testing {

// A migrated plan file in its own temporary folder, for tests that need several connections.
class PlanFile {
  public:
    PlanFile() {
        Connection db = plan::open_database(path_);
        plan::ensure_schema(db);
    }

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_text_; }
    Connection open() const { return plan::open_database(path_); }

  private:
    TempFolder folder_;
    std::string folder_text_ = folder_.path().string();
    std::string path_ = (folder_.path() / "quillmark.sqlite").string();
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

// Seconds the local clock is ahead of UTC at an instant under the current TZ. A time-zone database
// name whose file is missing leaves the C library at UTC without a word, so tests of such zones
// check this first.
inline long utc_offset_at(int64_t instant) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields.tm_gmtoff;
}

// The one number a query yields.
inline int64_t scalar(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement query(db, sql);
    query.executeStep();
    return query.getColumn(0).getInt64();
}

}  // namespace quillmark::plan::testing
