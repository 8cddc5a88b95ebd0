#pragma once
// A connection on the plan file that keeps the prepared statements of the store's hot lookups, so
// that loading a task, creating one or running a routine does not parse its SQL again every time.
// Store operations keep taking any SQLite::Database: on a connection that keeps statements a
// KeptStatement is its kept one, on any other it is prepared afresh.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <optional>

namespace quillmark::plan {

class StatementShelf;

// Owns its kept statements and finalizes them before the connection closes. Like any connection it
// is used by one thread at a time, and so are its statements.
class Connection : public SQLite::Database {
  public:
    explicit Connection(SQLite::Database&& db);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

  private:
    std::unique_ptr<StatementShelf> shelf_;
};

// One statement of a fixed SQL text, for the scope of one use: reset, with its values cleared, when
// the scope ends. The text must be one of the store's fixed texts, never one assembled from input.
class KeptStatement {
  public:
    KeptStatement(SQLite::Database& db, const char* sql);
    ~KeptStatement();
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;

    SQLite::Statement& operator*() { return *statement_; }
    SQLite::Statement* operator->() { return statement_; }

  private:
    bool* in_use_ = nullptr;  // the kept statement's mark, when this use holds it
    std::optional<SQLite::Statement> fresh_;
    SQLite::Statement* statement_ = nullptr;
};

// The reads of one operation in one read transaction, when the connection has none open: they see
// one state of the file and take its shared lock once instead of once per statement. Only for
// operations that write nothing.
class ReadScope {
  public:
    explicit ReadScope(SQLite::Database& db);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

  private:
    SQLite::Database* db_ = nullptr;  // set while this scope holds the transaction
};

}  // namespace quillmark::plan
