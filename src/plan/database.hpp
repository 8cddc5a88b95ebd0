#pragma once
// Opening connections on the plan file and creating or migrating its schema. Every connection is
// opened the same way, whichever mode or thread owns it.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <string>
#include <string_view>

#include "plan/connection.hpp"

namespace quillmark::plan {

// Opens (creating when missing) the database file: read-write, URI names, no per-connection mutex,
// foreign keys on, waits for other connections' locks through `lock_wait` (DB_BUSY_TIMEOUT_MS by
// default), WAL journal, synchronous NORMAL. The folder must exist. The switch to the WAL journal
// is retried while other connections hold the file, up to the busy time-out. The connection keeps
// the prepared statements of the store's hot lookups.
// Throws SQLite::Exception with SQLite's message when a step fails.
Connection open_database(const std::string& path,
                         std::shared_ptr<LockWait> lock_wait = std::make_shared<LockWait>());

// Creates the missing tables and indexes and adds the later columns of `tasks`, all in one
// transaction that holds the write lock from its start; idempotent. An older file gains the
// indexes that later versions added.
void ensure_schema(Connection& db);

// Adds the INTEGER column of that name to `tasks` when it is missing. Only plain identifiers
// (ASCII letters, digits, underscore) are accepted, because the name becomes part of the statement.
void ensure_column(Connection& db, std::string_view column);

// Steps a single-row query to its first row; throws quillmark::Error("Query returned no rows") when
// the statement yields none.
void require_row(SQLite::Statement& query);

}  // namespace quillmark::plan
