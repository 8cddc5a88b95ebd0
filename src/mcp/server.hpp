#pragma once
// The protocol-server mode: its own connection on the plan file, then one reply line per request
// line on standard input and output until the input ends.
#include <filesystem>
#include <optional>

#include "plan/connection.hpp"

namespace quillmark::mcp {

// The plan's database file, or nothing when no data folder can be named.
std::optional<std::filesystem::path> mcp_db_path();

// Opens the plan and serves standard input until it ends or a read fails, then returns. A start-up
// failure writes one line to standard error and ends the process with exit status 1.
void run_mcp_server();

// The line loop over the two descriptors: each non-blank line is handled and its reply written as
// one flushed line. Stops at the end of input, at a failed read and at a line that is not valid
// UTF-8.
void serve_lines(plan::Connection& db, int input_fd, int output_fd);

}  // namespace quillmark::mcp
