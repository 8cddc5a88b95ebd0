#pragma once
// Strict readers for one column of the current row. A storage class other than the expected one
// throws quillmark::Error("Invalid column type <Type> at index: <i>, name: <name>"); text that is
// not valid UTF-8 throws a conversion error naming the column.
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quillmark::plan {

int64_t column_int(SQLite::Statement& row, int index);
std::optional<int64_t> column_optional_int(SQLite::Statement& row, int index);
std::string column_text(SQLite::Statement& row, int index);
std::optional<std::string> column_optional_text(SQLite::Statement& row, int index);
double column_real(SQLite::Statement& row, int index);  // an integer is converted
bool column_bool(SQLite::Statement& row, int index);    // an integer, non-zero is true

}  // namespace quillmark::plan
