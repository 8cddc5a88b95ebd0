#pragma once
// Store operations that read and then write take the file's write lock when they begin
// (BEGIN IMMEDIATE). Deferred, they would take it only at their first write, and SQLite fails that
// write at once with "database is locked", without waiting, when another connection committed
// since the read began. Holding the lock from the start makes them wait their turn under the busy
// time-out, and what they read stays true until they write.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace quillmark::plan {

// Runs `work` (no arguments, no result) holding the write lock and commits what it wrote. When
// `work` throws, the statements that ran before the failure are committed all the same and the
// error goes on: operations that apply their steps one by one keep the steps that succeeded.
template <class Work>
void with_write_lock(SQLite::Database& db, Work&& work) {
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    try {
        work();
    } catch (...) {
        // SQLite ends the transaction itself after some errors; then there is nothing to keep.
        if (sqlite3_get_autocommit(db.getHandle()) == 0) transaction.commit();
        throw;
    }
    transaction.commit();
}

}  // namespace quillmark::plan
