#pragma once
// A connection on the plan file that keeps the prepared statements of the store's hot lookups, so
// that loading a task, creating one or running a routine does not parse its SQL again every time.
// Store operations take the Connection, and a KeptStatement is the connection's kept one.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <optional>

#include "plan/lock_wait.hpp"

namespace quillmark::plan {

class StatementShelf;

// Owns its kept statements and finalizes them before the connection closes. Like any connection it
// is used by one thread at a time, and so are its statements. It waits for another connection's
// lock through `lock_wait`, which another thread may call off.
class Connection : public SQLite::Database {
  public:
    Connection(SQLite::Database&& db, std::shared_ptr<LockWait> lock_wait);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    // The connection's kept statements.
    StatementShelf& shelf() { return *shelf_; }

    // How it waits for another connection's lock; shared with whoever may call the waits off.
    const std::shared_ptr<LockWait>& lock_wait() const { return lock_wait_; }

  private:
    std::unique_ptr<StatementShelf> shelf_;
    std::shared_ptr<LockWait> lock_wait_;
};

// One statement of a fixed SQL text, for the scope of one use: reset, with its values cleared, when
// the scope ends. The text must be one of the store's fixed texts, never one assembled from input.
class KeptStatement {
  public:
    KeptStatement(Connection& db, const char* sql);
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

// The transaction of one store operation, or its share in the one already open on the connection.
// An operation called by another joins its caller's transaction, which alone commits or rolls back:
// the caller's whole call is all or nothing. A nested write must therefore run inside a transaction
// that began with the write lock (see write_lock.hpp), never inside a read.
class TransactionScope {
  public:
    enum class Lock {
        Read,   // BEGIN: the reads see one state of the file and take its shared lock once
        Write,  // BEGIN IMMEDIATE: the write lock from the start
    };
    TransactionScope(Connection& db, Lock lock);
    // A transaction this scope began and did not commit is rolled back, unless SQLite already
    // ended it after an error; nothing here throws over the error that is leaving.
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    // Commits the transaction this scope began; a scope that joined one leaves it to its owner.
    void commit();

  private:
    Connection* db_ = nullptr;  // set while this scope owns the open transaction
};

// The reads of one operation in one read transaction, when the connection has none open: they see
// one state of the file and take its shared lock once instead of once per statement. Only for
// operations that write nothing, so ending it without a commit loses nothing.
class ReadScope : public TransactionScope {
  public:
    explicit ReadScope(Connection& db) : TransactionScope(db, Lock::Read) {}
};

}  // namespace quillmark::plan
