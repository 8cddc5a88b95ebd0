/*
 * Reads column values only after checking their storage class, because SQLite's own getters
 * quietly convert a mismatched value, such as text to the number 0. The optional readers test for
 * NULL first and leave the rest to their strict counterparts, and every mismatch ends in the same
 * error builder. The statement must stand on a row when a reader is called.
 */
#include "plan/columns.hpp"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>

#include "common/error.hpp"
#include "common/text.hpp"

namespace quillmark::plan {

namespace {

// These words become part of the error message; the default case is SQLITE_NULL, the one class not
// listed.
const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

[[noreturn]] void column_type_error(SQLite::Statement& row, int index, int type) {
    throw Error(std::string("Invalid column type ") + storage_class_name(type) +
                " at index: " + std::to_string(index) + ", name: " + row.getColumnName(index));
}

// Ask for the type before fetching a value: SQLite leaves it undefined after a converting read.
int column_type(SQLite::Statement& row, int index) {
    return row.getColumn(index).getType();
}

}  // namespace

int64_t column_int(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type != SQLITE_INTEGER) column_type_error(row, index, type);
    return row.getColumn(index).getInt64();
}

std::optional<int64_t> column_optional_int(SQLite::Statement& row, int index) {
    // Only NULL counts as absent; a text "5" here still throws, from column_int.
    if (column_type(row, index) == SQLITE_NULL) return std::nullopt;
    return column_int(row, index);
}

std::string column_text(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    if (type != SQLITE_TEXT) column_type_error(row, index, type);
    const SQLite::Column column = row.getColumn(index);
    // The byte count is passed along so that text holding a NUL byte is not cut short there.
    std::string text(static_cast<const char*>(column.getBlob()),
                     static_cast<std::size_t>(column.getBytes()));
    // SQLite stores text without checking its encoding, so the check is made on reading.
    if (!is_valid_utf8(text)) {
        throw Error(std::string("Invalid UTF-8 text at index: ") + std::to_string(index) +
                    ", name: " + row.getColumnName(index));
    }
    return text;
}

std::optional<std::string> column_optional_text(SQLite::Statement& row, int index) {
    if (column_type(row, index) == SQLITE_NULL) return std::nullopt;
    return column_text(row, index);
}

double column_real(SQLite::Statement& row, int index) {
    const int type = column_type(row, index);
    // A whole number such as 3 becomes 3.0; beyond 2^53 the conversion may round.
    if (type == SQLITE_INTEGER) return static_cast<double>(row.getColumn(index).getInt64());
    if (type != SQLITE_FLOAT) column_type_error(row, index, type);
    return row.getColumn(index).getDouble();
}

bool column_bool(SQLite::Statement& row, int index) {
    // Both 2 and -1 read as true, while NULL throws.
    return column_int(row, index) != 0;
}

}  // namespace quillmark::plan
