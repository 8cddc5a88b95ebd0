#pragma once
// What must hold for any bytes fed to the protocol server's line loop: it never crashes, answers
// each request line with at most one reply line in order, and every reply is the one its line calls
// for. Shared by the fuzz target and the replay of its corpus.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.hpp"
#include "common/text.hpp"
#include "mcp/server.hpp"

namespace quillmark::fuzzing {

using nlohmann::json;

// The reply that one request line must get, checked against what was written; "" when it holds.
inline std::string check_reply(std::string_view line, const std::string* written) {
    json message;
    try {
        message = read_json(line);
    } catch (const JsonSyntaxError& e) {
        const json expected = {
            {"error", {{"code", -32700}, {"message", std::string("Parse error: ") + e.what()}}},
            {"id", nullptr},
            {"jsonrpc", "2.0"}};
        if (!written) return "no reply to a malformed line";
        return read_json(*written) == expected ? "" : "wrong parse error: " + *written;
    }
    const bool wants_reply = message.is_object() && message.contains("id");
    if (!wants_reply) return written ? "a reply to a message without id: " + *written : "";
    if (!written) return "no reply to a request";
    if (written->find('\n') != std::string::npos) return "reply spans lines";
    const json reply = read_json(*written);
    if (!reply.is_object() || reply.value("jsonrpc", "") != "2.0") return "bad envelope";
    if (reply["id"] != message["id"]) return "id not echoed: " + *written;
    const json& method = message.contains("method") ? message["method"] : json();
    const std::string name = method.is_string() ? method.get<std::string>() : "";
    const bool known =
        name == "ping" || name == "initialize" || name == "tools/list" || name == "tools/call";
    if (!known) {
        const json error = {{"code", -32601}, {"message", "Unknown method " + name}};
        return reply.size() == 3 && reply.value("error", json()) == error ? "" : "wrong -32601";
    }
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

// Runs the real loop over `input` and checks every reply line; "" when everything holds.
inline std::string check_session(SQLite::Database& db, std::string_view input) {
    const int in_fd = memfd_create("fuzz-in", 0);
    const int out_fd = memfd_create("fuzz-out", 0);
    if (in_fd < 0 || out_fd < 0) return "memfd_create failed";
    if (::write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        return "short write";
    }
    lseek(in_fd, 0, SEEK_SET);
    mcp::serve_lines(db, in_fd, out_fd);
    std::string output(static_cast<std::size_t>(lseek(out_fd, 0, SEEK_END)), '\0');
    pread(out_fd, output.data(), output.size(), 0);
    close(in_fd);
    close(out_fd);

    // The framing: lines end at line feeds; a line that is not UTF-8 ends the input.
    std::vector<std::string> replies;
    for (std::size_t start = 0, end; start < output.size(); start = end + 1) {
        end = output.find('\n', start);
        if (end == std::string::npos) return "reply without line feed";
        replies.push_back(output.substr(start, end - start));
    }
    std::size_t next = 0;
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        end = end == std::string_view::npos ? input.size() : end + 1;
        std::string line(input.substr(start, end - start));
        start = end;
        if (!is_valid_utf8(line)) break;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r') line.pop_back();
        }
        if (trim(line).empty()) continue;
        const std::string* written = nullptr;
        // A line that needs no reply must not take the next line's reply.
        json parsed;
        bool wants_reply = true;
        try {
            parsed = read_json(line);
            wants_reply = parsed.is_object() && parsed.contains("id");
        } catch (const JsonSyntaxError&) {
        }
        if (wants_reply && next < replies.size()) written = &replies[next++];
        if (std::string fault = check_reply(line, written); !fault.empty()) {
            return fault + " (line: " + line + ")";
        }
    }
    return next == replies.size() ? "" : "more replies than requests";
}

}  // namespace quillmark::fuzzing
