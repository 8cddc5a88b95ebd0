// Kept statements: prepared once per connection, ready again after every use, never shared between
// two uses at once, and finalized before their connection closes.
#include "plan/connection.hpp"

#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "plan/tasks.hpp"
#include "store_fixture.hpp"

namespace quillmark::plan {
namespace {

using testing::error_of;
using testing::StoreTest;

int prepared_statements(SQLite::Database& db) {
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.getHandle(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(db.getHandle(), s)) {
        ++count;
    }
    return count;
}

using ConnectionTest = StoreTest;

TEST_F(ConnectionTest, StatementsArePreparedOncePerConnectionAndHoldNoReadOpen) {
    // One of each first: a load on its own opens its own read transaction, while the one inside
    // the insert joins the insert's.
    const int64_t id = insert_task(db(), "First", std::nullopt, std::nullopt).id;
    load_task(db(), id);
    const int kept = prepared_statements(db());
    EXPECT_GT(kept, 0);
    for (int round = 0; round < 5; ++round) {
        load_task(db(), id);
        insert_task(db(), "More", std::nullopt, std::nullopt);
    }
    EXPECT_EQ(prepared_statements(db()), kept);

    // A kept query left on its row would keep reading the file as it was.
    SQLite::Database other(file(), SQLite::OPEN_READWRITE);
    other.exec("UPDATE tasks SET title = 'Renamed' WHERE id = " + std::to_string(id));
    EXPECT_EQ(load_task(db(), id).title, "Renamed");
    EXPECT_NE(sqlite3_get_autocommit(db().getHandle()), 0);
}

TEST_F(ConnectionTest, ReadsJoinATransactionAlreadyOpen) {
    const int64_t id = insert_task(db(), "Task", std::nullopt, std::nullopt).id;
    {
        SQLite::Transaction transaction(db(), SQLite::TransactionBehavior::IMMEDIATE);
        db().exec("UPDATE tasks SET title = 'Inside' WHERE id = " + std::to_string(id));
        EXPECT_EQ(load_task(db(), id).title, "Inside");
        EXPECT_EQ(sqlite3_get_autocommit(db().getHandle()), 0) << "the reads ended the transaction";
    }  // rolled back
    EXPECT_EQ(load_task(db(), id).title, "Task");
}

// A BEGIN stopped part-way (here by an interrupt at each of its steps in turn) may already have
// opened the transaction: a scope whose BEGIN failed must leave none open, or the connection would
// hold the write lock and every later write would join a transaction nobody commits.
TEST_F(ConnectionTest, ABeginThatFailsPartWayLeavesNoTransactionOpen) {
    for (const auto lock : {TransactionScope::Lock::Read, TransactionScope::Lock::Write}) {
        bool began = false;
        for (int stop_at = 1; !began && stop_at < 100; ++stop_at) {
            struct Interrupt {
                int stop_at;
                int steps = 0;
            } interrupt{stop_at};
            sqlite3_progress_handler(
                db().getHandle(), 1,
                [](void* data) {
                    auto& at = *static_cast<Interrupt*>(data);
                    return ++at.steps == at.stop_at ? 1 : 0;
                },
                &interrupt);
            try {
                TransactionScope scope(db(), lock);
                began = true;
            } catch (const SQLite::Exception&) {
                EXPECT_NE(sqlite3_get_autocommit(db().getHandle()), 0)
                    << "a BEGIN stopped at step " << stop_at << " left its transaction open";
            }
            sqlite3_progress_handler(db().getHandle(), 0, nullptr, nullptr);
            ASSERT_NE(sqlite3_get_autocommit(db().getHandle()), 0);
        }
        EXPECT_TRUE(began);
    }
}

TEST_F(ConnectionTest, AUseThatFailedLeavesTheStatementReadyAndItsValuesCleared) {
    const int64_t id = insert_task(db(), "Task", std::nullopt, std::nullopt).id;
    const char* attach =
        "INSERT INTO task_files (task_id, path, name, added_at) VALUES (?1, ?2, 'f', 1)";
    const auto run = [&](const char* path) {
        KeptStatement insert(db(), attach);
        insert->bind(1, id);
        insert->bind(2, path);
        insert->exec();
    };
    run("/a");
    EXPECT_EQ(error_of([&] { run("/a"); }),
              "UNIQUE constraint failed: task_files.task_id, "
              "task_files.path");
    run("/b");
    EXPECT_EQ(number("SELECT COUNT(*) FROM task_files"), 2);

    {
        KeptStatement echo(db(), "SELECT ?1");
        echo->bind(1, 5);
        ASSERT_TRUE(echo->executeStep());
    }
    KeptStatement echo(db(), "SELECT ?1");
    ASSERT_TRUE(echo->executeStep());
    EXPECT_TRUE(echo->getColumn(0).isNull());
}

TEST_F(ConnectionTest, ANestedUseOfTheSameTextGetsItsOwnStatement) {
    const int64_t first = insert_task(db(), "One", std::nullopt, std::nullopt).id;
    const int64_t second = insert_task(db(), "Two", std::nullopt, std::nullopt).id;
    const char* ids = "SELECT id FROM tasks ORDER BY id";
    KeptStatement outer(db(), ids);
    ASSERT_TRUE(outer->executeStep());
    EXPECT_EQ(outer->getColumn(0).getInt64(), first);
    {
        KeptStatement inner(db(), ids);
        ASSERT_TRUE(inner->executeStep());
        EXPECT_EQ(inner->getColumn(0).getInt64(), first);
    }
    ASSERT_TRUE(outer->executeStep());
    EXPECT_EQ(outer->getColumn(0).getInt64(), second);
}

TEST(ConnectionClose, KeptStatementsAreFinalizedBeforeTheConnectionCloses) {
    testing::TempFolder folder;
    const std::string path = (folder.path() / "quillmark.sqlite").string();
    {
        Connection db = open_database(path);
        ensure_schema(db);
        load_task(db, insert_task(db, "Task", std::nullopt, std::nullopt).id);
        ASSERT_GT(prepared_statements(db), 0);
        ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    }
    // The last connection to close removes the write-ahead file; one that failed to close would
    // have left it.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

}  // namespace
}  // namespace quillmark::plan
