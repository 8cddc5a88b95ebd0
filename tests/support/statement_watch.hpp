#pragma once
// The statements a connection ran while watched, each with whether it stepped through a whole
// table; SQLite reports every statement as it finishes.
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace quillmark::plan::testing {

class StatementWatch {
  public:
    struct Ran {
        std::string sql;
        bool full_scan;  // stepped through a whole table
    };

    explicit StatementWatch(SQLite::Database& db) : handle_(db.getHandle()) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_PROFILE, &StatementWatch::finished, this);
    }
    ~StatementWatch() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // What ran since the last call.
    std::vector<Ran> take() { return std::exchange(ran_, {}); }

  private:
    static int finished(unsigned /*event*/, void* self, void* statement, void* /*elapsed*/) {
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        static_cast<StatementWatch*>(self)->ran_.push_back(
            {sqlite3_sql(stmt), sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1) > 0});
        return 0;
    }

    sqlite3* handle_;
    std::vector<Ran> ran_;
};

// The text of every statement the connection began while watched, in order: each run of a kept
// statement counts again.
class StatementStarts {
  public:
    explicit StatementStarts(SQLite::Database& db) : handle_(db.getHandle()) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementStarts::started, this);
    }
    ~StatementStarts() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    StatementStarts(const StatementStarts&) = delete;
    StatementStarts& operator=(const StatementStarts&) = delete;

    std::vector<std::string> take() { return std::exchange(started_, {}); }

  private:
    static int started(unsigned /*event*/, void* self, void* statement, void* /*text*/) {
        static_cast<StatementStarts*>(self)->started_.push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    }

    sqlite3* handle_;
    std::vector<std::string> started_;
};

// Whether the statement's text names the table (as a whole word).
inline bool names_table(const std::string& sql, const std::string& table) {
    for (std::size_t at = sql.find(table); at != std::string::npos; at = sql.find(table, at + 1)) {
        const std::size_t end = at + table.size();
        const bool starts = at == 0 || (sql[at - 1] != '_' && !std::isalnum(sql[at - 1]));
        const bool ends = end == sql.size() || (sql[end] != '_' && !std::isalnum(sql[end]));
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace quillmark::plan::testing
