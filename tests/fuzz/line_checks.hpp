#pragma once
// What must hold for any bytes fed to the protocol server's line loop: it never crashes, answers
// each request line with at most one reply line in order, and every reply is the one its line calls
// for. Shared by the fuzz target and the replay of its corpus.
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json_reader.hpp"
#include "common/text.hpp"
#include "fuzz_plan.hpp"
#include "mcp/server.hpp"

namespace quillmark::fuzzing {

using nlohmann::json;

// A request line as read: its message, or the fault text of a line that is not JSON.
struct ReadLine {
    json message;
    std::optional<std::string> fault;
};

inline ReadLine read_line(std::string_view line) {
    auto read = read_json_or_fault(line);
    if (const auto* fault = std::get_if<JsonSyntaxError>(&read)) return {json(), fault->what()};
    return {std::move(std::get<json>(read)), std::nullopt};
}

inline bool wants_reply(const ReadLine& read) {
    return read.fault || (read.message.is_object() && read.message.contains("id"));
}

// The compact JSON text of a value, as the server writes it.
inline std::string compact(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An error reply as the server must write it: keys in byte order, no white space.
inline std::string error_line(int code, const std::string& message, const json& id) {
    return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":)" + compact(message) +
           R"(},"id":)" + compact(id) + R"(,"jsonrpc":"2.0"})";
}

// The reply that one request line must get, checked against what was written; "" when it holds.
// Replies whose whole content follows from the request are compared byte for byte.
inline std::string check_reply(const ReadLine& read, const std::string* written) {
    if (read.fault) {
        if (!written) return "no reply to a malformed line";
        return *written == error_line(-32700, "Parse error: " + *read.fault, nullptr)
                   ? ""
                   : "wrong parse error: " + *written;
    }
    const json& message = read.message;
    if (!wants_reply(read)) return written ? "a reply to a message without id: " + *written : "";
    if (!written) return "no reply to a request";
    const json& method = message.contains("method") ? message["method"] : json();
    const std::string name = method.is_string() ? method.get<std::string>() : "";
    if (name == "ping") {
        return *written == R"({"id":)" + compact(message["id"]) + R"(,"jsonrpc":"2.0","result":{}})"
                   ? ""
                   : "wrong reply to ping: " + *written;
    }
    if (name != "initialize" && name != "tools/list" && name != "tools/call") {
        return *written == error_line(-32601, "Unknown method " + name, message["id"])
                   ? ""
                   : "wrong reply to an unknown method: " + *written;
    }
    if (written->find('\n') != std::string::npos) return "reply spans lines";
    const json reply = read_json(*written);
    if (!reply.is_object() || reply.value("jsonrpc", "") != "2.0") return "bad envelope";
    if (reply["id"] != message["id"]) return "id not echoed: " + *written;
    if (reply.size() != 3 || !reply.contains("result") || !reply["result"].is_object()) {
        return "no result: " + *written;
    }
    if (name == "tools/call") {
        const json& result = reply["result"];
        const json& content = result.value("content", json());
        if (!content.is_array() || content.size() != 1 || content[0].value("type", "") != "text" ||
            !content[0].contains("text")) {
            return "bad tool content";
        }
        const bool failed = result.value("isError", false);
        if (failed == result.contains("structuredContent")) return "isError and structuredContent";
        if (!failed && !result["structuredContent"].is_object())
            return "structuredContent not object";
    }
    return "";
}

// The standard input and output of one session, kept in memory and emptied for the next.
class SessionFiles {
  public:
    SessionFiles() : in_(memfd_create("fuzz-in", 0)), out_(memfd_create("fuzz-out", 0)) {}
    ~SessionFiles() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
    }
    SessionFiles(const SessionFiles&) = delete;
    SessionFiles& operator=(const SessionFiles&) = delete;

    // Runs the real loop over `input`; its output, or nothing when the files fail.
    std::optional<std::string> serve(plan::Connection& db, std::string_view input) {
        if (in_ < 0 || out_ < 0 || ftruncate(in_, 0) != 0 || ftruncate(out_, 0) != 0 ||
            pwrite(in_, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()) ||
            lseek(in_, 0, SEEK_SET) != 0 || lseek(out_, 0, SEEK_SET) != 0)
            return std::nullopt;
        mcp::serve_lines(db, in_, out_);
        std::string output(static_cast<std::size_t>(lseek(out_, 0, SEEK_END)), '\0');
        if (pread(out_, output.data(), output.size(), 0) != static_cast<ssize_t>(output.size()))
            return std::nullopt;
        return output;
    }

  private:
    int in_;
    int out_;
};

// Runs the real loop over `input` and checks every reply line; "" when everything holds.
inline std::string check_session(plan::Connection& db, std::string_view input,
                                 SessionFiles& files) {
    const std::optional<std::string> output = files.serve(db, input);
    if (!output) return "the session's files failed";

    // The framing: lines end at line feeds; a line that is not UTF-8 ends the input.
    std::vector<std::string_view> replies;
    for (std::size_t start = 0, end; start < output->size(); start = end + 1) {
        end = output->find('\n', start);
        if (end == std::string::npos) return "reply without line feed";
        replies.push_back(std::string_view(*output).substr(start, end - start));
    }
    std::size_t next = 0;
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        end = end == std::string_view::npos ? input.size() : end + 1;
        std::string_view line = input.substr(start, end - start);
        start = end;
        if (!is_valid_utf8(line)) break;
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        if (trim(line).empty()) continue;
        const ReadLine read = read_line(line);
        // A line that needs no reply must not take the next line's reply.
        std::string written;
        const bool answered = wants_reply(read) && next < replies.size();
        if (answered) written = replies[next++];
        if (std::string fault = check_reply(read, answered ? &written : nullptr); !fault.empty()) {
            return fault + " (line: " + std::string(line) + ")";
        }
    }
    return next == replies.size() ? "" : "more replies than requests";
}

// The protocol server's standard input: each input is a session on the seeded plan.
class LineRig {
  public:
    std::string check(std::string_view input) {
        if (std::string fault = check_session(db_, input, files_); !fault.empty()) return fault;
        if (sqlite3_get_autocommit(db_.getHandle()) == 0) return "a transaction was left open";
        // Most inputs change nothing (malformed lines, reads, refused calls): only a plan that
        // was written to is put back, before the input ends, so that what the session allocated
        // is released within it (the fuzzer's leak check counts allocations per input).
        if (const auto changes = sqlite3_total_changes64(db_.getHandle()); changes != changes_) {
            image_.restore(db_);
            changes_ = changes;
        }
        return "";
    }

  private:
    PlanImage image_ = seeded_plan_image();
    plan::Connection db_ = image_.open();
    SessionFiles files_;
    sqlite3_int64 changes_ = 0;  // the connection's count of changed rows when last put back
};

}  // namespace quillmark::fuzzing
