#include "plan/connection.hpp"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmark::plan {

// The kept statements of one connection, by SQL text. Only the connection's one user at a time
// touches it, so it takes no lock of its own.
class StatementShelf {
  public:
    struct Kept {
        Kept(SQLite::Database& db, const char* sql) : statement(db, sql) {}
        SQLite::Statement statement;
        bool in_use = false;
    };

    // The kept statement of the text, prepared at its first use; nothing while an enclosing use
    // still holds it.
    Kept* take(SQLite::Database& db, const char* sql) {
        auto found = kept_.find(std::string_view(sql));
        if (found == kept_.end()) found = kept_.try_emplace(std::string(sql), db, sql).first;
        Kept& kept = found->second;
        if (kept.in_use) return nullptr;
        kept.in_use = true;
        return &kept;
    }

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept_;
};

Connection::Connection(SQLite::Database&& db, std::shared_ptr<LockWait> lock_wait)
    : SQLite::Database(std::move(db)),
      shelf_(std::make_unique<StatementShelf>()),
      lock_wait_(std::move(lock_wait)) {
    sqlite3_busy_handler(getHandle(), LockWait::on_busy, lock_wait_.get());
}

Connection::Connection(Connection&& other) noexcept = default;

// The statements are finalized here, with the shelf, before the base class closes the connection;
// the busy handler goes first, as its wait goes before the connection does.
Connection::~Connection() {
    if (sqlite3* handle = getHandle()) sqlite3_busy_handler(handle, nullptr, nullptr);
}

KeptStatement::KeptStatement(Connection& db, const char* sql) {
    if (StatementShelf::Kept* kept = db.shelf().take(db, sql)) {
        in_use_ = &kept->in_use;
        statement_ = &kept->statement;
        return;
    }
    // An enclosing use holds the kept one: this use prepares its own.
    statement_ = &fresh_.emplace(db, sql);
}

KeptStatement::~KeptStatement() {
    if (in_use_ == nullptr) return;
    // A use that ended in an error leaves the statement mid-step; reset it so it holds no read
    // transaction open between uses.
    statement_->tryReset();
    try {
        statement_->clearBindings();
    } catch (...) {
        // clearing bindings cannot fail; nothing to keep if it did
    }
    *in_use_ = false;
}

namespace {

// Rolls back the transaction open on the connection, if any; never throws. After some errors (a
// full disk, a trigger's RAISE(ROLLBACK)) SQLite has ended it itself: then nothing is left to do.
void roll_back_open_transaction(Connection& db) {
    if (sqlite3_get_autocommit(db.getHandle()) != 0) return;
    try {
        KeptStatement(db, "ROLLBACK")->exec();
    } catch (...) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace

TransactionScope::TransactionScope(Connection& db, Lock lock) {
    if (sqlite3_get_autocommit(db.getHandle()) == 0) return;  // the enclosing transaction serves
    try {
        KeptStatement(db, lock == Lock::Write ? "BEGIN IMMEDIATE" : "BEGIN")->exec();
    } catch (...) {
        // A BEGIN stopped part-way (interrupted, out of memory) may have opened the transaction
        // already, and no destructor runs for a scope that failed to begin.
        roll_back_open_transaction(db);
        throw;
    }
    db_ = &db;
}

TransactionScope::~TransactionScope() {
    if (db_ != nullptr) roll_back_open_transaction(*db_);
}

void TransactionScope::commit() {
    if (db_ == nullptr) return;
    KeptStatement(*db_, "COMMIT")->exec();
    db_ = nullptr;
}

}  // namespace quillmark::plan
