#pragma once
// Everything a plan file holds as one text: every row of every table, each value quoted by its
// storage class (the counters of AUTOINCREMENT included, in sqlite_sequence). Two dumps are equal
// exactly when the tables hold the same data.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace quillmark::plan::testing {

inline std::string plan_dump(SQLite::Database& db) {
    std::string out;
    std::vector<std::string> tables;
    {
        SQLite::Statement names(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (names.executeStep()) tables.push_back(names.getColumn(0).getString());
    }
    for (const std::string& table : tables) {
        // quote() of every column, joined; rows in the order of that text.
        std::string row_text;
        {
            SQLite::Statement columns(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
            columns.bind(1, table);
            while (columns.executeStep()) {
                if (!row_text.empty()) row_text += " || ',' || ";
                row_text += "quote(\"" + columns.getColumn(0).getString() + "\")";
            }
        }
        out += "-- " + table + "\n";
        SQLite::Statement rows(
            db, "SELECT " + row_text + " AS row FROM \"" + table + "\" ORDER BY row");
        while (rows.executeStep()) out += rows.getColumn(0).getString() + "\n";
    }
    return out;
}

}  // namespace quillmark::plan::testing
