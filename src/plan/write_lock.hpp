#pragma once
// Store operations that read and then write take the file's write lock when they begin
// (BEGIN IMMEDIATE). Deferred, they would take it only at their first write, and SQLite fails that
// write at once with "database is locked", without waiting, when another connection committed
// since the read began. Holding the lock from the start makes them wait their turn under the busy
// time-out, and what they read stays true until they write.
#include <SQLiteCpp/Database.h>

#include <type_traits>

#include "plan/connection.hpp"

namespace quillmark::plan {

// Runs `work` (no arguments) holding the write lock and answers its result. What `work` wrote is
// committed only when it returns: when it throws (a refusal, a database error), everything it
// wrote is rolled back and the error goes on, so a refused call writes nothing. Inside a
// transaction already open on the connection, `work` joins it and its owner decides for both.
template <class Work>
auto with_write_lock(Connection& db, Work&& work) {
    TransactionScope transaction(db, TransactionScope::Lock::Write);
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        work();
        transaction.commit();
    } else {
        auto result = work();
        transaction.commit();
        return result;
    }
}

}  // namespace quillmark::plan
