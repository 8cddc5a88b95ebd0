#include "mcp/server.hpp"

#include <SQLiteCpp/Exception.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/app_paths.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "mcp/jsonrpc.hpp"
#include "plan/database.hpp"

namespace quillmark::mcp {

namespace {

// Buffered reads of whole lines, line feed included; a line has no length limit.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line (with its line feed when it has one); false at the end of input or on a failed
    // read.
    bool next(std::string& line) {
        line.clear();
        while (true) {
            if (start_ < end_) {
                const char* begin = block_.get() + start_;
                const auto* feed =
                    static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
                const std::size_t end =
                    feed == nullptr ? end_ : static_cast<std::size_t>(feed - block_.get()) + 1;
                line.append(begin, end - start_);
                start_ = end;
                if (feed != nullptr) return true;
            }
            start_ = end_ = 0;
            ssize_t got;
            do {
                got = ::read(fd_, block_.get(), BLOCK);
            } while (got < 0 && errno == EINTR);
            // A failed read ends the input; a last line without line feed still counts.
            if (got <= 0) return got == 0 && !line.empty();
            end_ = static_cast<std::size_t>(got);
        }
    }

  private:
    static constexpr std::size_t BLOCK = 64 * 1024;
    int fd_;
    // Allocated once and never cleared: read() writes every byte before it is looked at.
    std::unique_ptr<char[]> block_ = std::make_unique_for_overwrite<char[]>(BLOCK);
    std::size_t start_ = 0;  // the unread bytes of the block are [start_, end_)
    std::size_t end_ = 0;
};

// Writes the reply's blocks and its line feed, as few calls as the system takes; a failure is
// dropped, the loop goes on.
void write_line(int fd, const TextBlocks& reply) {
    std::vector<iovec> pieces;
    for (const std::string& block : reply.blocks()) {
        pieces.push_back({const_cast<char*>(block.data()), block.size()});
    }
    static char line_feed = '\n';
    pieces.push_back({&line_feed, 1});
    for (std::size_t next = 0; next < pieces.size();) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - next, IOV_MAX));
        const ssize_t wrote = ::writev(fd, pieces.data() + next, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        // Past the pieces written whole, then into the one written in part.
        auto left = static_cast<std::size_t>(wrote);
        while (next < pieces.size() && left >= pieces[next].iov_len) left -= pieces[next++].iov_len;
        if (left > 0) {
            pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
            pieces[next].iov_len -= left;
        }
    }
}

[[noreturn]] void fail_start(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace

std::optional<std::filesystem::path> mcp_db_path() {
    try {
        return database_path();
    } catch (const Error&) {
        return std::nullopt;
    }
}

void serve_lines(plan::Connection& db, int input_fd, int output_fd) {
    LineReader reader(input_fd);
    std::string line;
    while (reader.next(line)) {
        if (!is_valid_utf8(line)) return;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r') line.pop_back();
        }
        if (trim(line).empty()) continue;
        if (auto reply = handle_mcp_request(db, line)) write_line(output_fd, *reply);
    }
}

void run_mcp_server() {
    // A client that closes our output must not end the process; writes then fail quietly.
    std::signal(SIGPIPE, SIG_IGN);

    const auto path = mcp_db_path();
    if (!path) fail_start("Quillmark MCP: could not find the app data folder.\n");
    std::error_code ignored;
    std::filesystem::create_directories(path->parent_path(), ignored);

    const auto open_failure = [&](const std::string& reason) {
        // The path is shown as text: bytes that form no character become U+FFFD.
        fail_start("Quillmark MCP: could not open " + replace_invalid_utf8(path->string()) + ": " +
                   reason + "\n");
    };
    std::optional<plan::Connection> db;
    try {
        db.emplace(plan::open_database(path->string()));
    } catch (const std::exception& e) {
        open_failure(e.what());
    }
    try {
        plan::ensure_schema(*db);
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        db.reset();  // close before reporting
        open_failure(reason);
    }
    serve_lines(*db, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace quillmark::mcp
