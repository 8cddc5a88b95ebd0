#pragma once
// A fresh plan file in a temporary folder, opened and migrated the way the application does it,
// with the clock fixed so every written instant can be checked.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "plan/activity.hpp"
#include "plan/database.hpp"
#include "support/temp_folder.hpp"

namespace quillmark::plan::testing {

inline constexpr int64_t kNow = 1'780'000'000;

// The text of the store error the call throws, or "no error".
inline std::string error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const quillmark::Error& error) {
        return error.what();
    } catch (const SQLite::Exception& error) {
        return error.what();
    }
    return "no error";
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_now_override(kNow);
        db_.emplace(open_database(file()));
        ensure_schema(*db_);
    }
    void TearDown() override {
        db_.reset();
        set_now_override(std::nullopt);
    }

    std::string file() const { return (folder_.path() / "quillmark.sqlite").string(); }
    Connection& db() { return *db_; }

    // A single whole number from a query with no parameters.
    int64_t number(const std::string& sql) {
        SQLite::Statement query(db(), sql);
        require_row(query);
        return query.getColumn(0).getInt64();
    }
    std::string text(const std::string& sql) {
        SQLite::Statement query(db(), sql);
        require_row(query);
        return query.getColumn(0).getString();
    }
    bool is_null(const std::string& sql) {
        SQLite::Statement query(db(), sql);
        require_row(query);
        return query.getColumn(0).isNull();
    }

    // The activity log's sentences, newest first.
    std::vector<std::string> sentences() {
        std::vector<std::string> out;
        for (const ActivityEntry& entry : list_activity(db(), 5000)) out.push_back(entry.summary);
        return out;
    }

  private:
    TempFolder folder_;
    std::optional<Connection> db_;
};

}  // namespace quillmark::plan::testing
