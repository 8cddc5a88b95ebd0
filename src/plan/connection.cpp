#include "plan/connection.hpp"

#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmark::plan {

// The kept statements of one connection, by SQL text. Only the connection's one user at a time
// touches it, so it takes no lock of its own.
class StatementShelf {
  public:
    explicit StatementShelf(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle() const { return handle_; }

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

    sqlite3* handle_;
    std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept_;
};

namespace {

// Which connection handles keep statements, and where. A KeptStatement finds its connection's
// shelf here, since store operations receive the plain SQLite::Database.
class ShelfRegistry {
  public:
    void add(StatementShelf* shelf) {
        const std::lock_guard<std::mutex> guard(mutex_);
        shelves_[shelf->handle()] = shelf;
    }
    void remove(const StatementShelf* shelf) {
        const std::lock_guard<std::mutex> guard(mutex_);
        shelves_.erase(shelf->handle());
    }
    StatementShelf* find(sqlite3* handle) {
        const std::lock_guard<std::mutex> guard(mutex_);
        const auto found = shelves_.find(handle);
        return found == shelves_.end() ? nullptr : found->second;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<sqlite3*, StatementShelf*> shelves_;
};

// Never destroyed: a connection may close while the process ends.
ShelfRegistry& registry() {
    static auto* shelves = new ShelfRegistry;
    return *shelves;
}

}  // namespace

Connection::Connection(SQLite::Database&& db)
    : SQLite::Database(std::move(db)), shelf_(std::make_unique<StatementShelf>(getHandle())) {
    registry().add(shelf_.get());
}

Connection::Connection(Connection&& other) noexcept = default;

Connection::~Connection() {
    // The statements are finalized here, before the base class closes the connection.
    if (shelf_) registry().remove(shelf_.get());
}

KeptStatement::KeptStatement(SQLite::Database& db, const char* sql) {
    if (StatementShelf* shelf = registry().find(db.getHandle())) {
        if (StatementShelf::Kept* kept = shelf->take(db, sql)) {
            in_use_ = &kept->in_use;
            statement_ = &kept->statement;
            return;
        }
    }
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
void roll_back_open_transaction(SQLite::Database& db) {
    if (sqlite3_get_autocommit(db.getHandle()) != 0) return;
    try {
        KeptStatement(db, "ROLLBACK")->exec();
    } catch (...) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace

TransactionScope::TransactionScope(SQLite::Database& db, Lock lock) {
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
