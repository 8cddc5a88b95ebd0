#pragma once
// What must hold for any bytes given to the strict JSON reader: it reads exactly the texts that a
// second, independent reader of the same grammar reads, into the same value; its faults carry one
// of the fixed descriptions and a place inside the text; and what it reads survives the protocol's
// writer unchanged.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/json_reader.hpp"
#include "mcp/jsonrpc.hpp"

namespace quillmark::fuzzing {

class JsonReaderRig {
  public:
    std::string check(std::string_view input) {
        using nlohmann::json;
        // The reference follows RFC 8259 too; it has no depth limit, skips a leading byte order
        // mark, which the strict reader refuses, and ends its input at a NUL byte, which no JSON
        // text holds.
        const bool has_nul = input.find('\0') != std::string_view::npos;
        const json reference = json::parse(input.begin(), input.end(), nullptr, false);
        const bool reference_reads = !has_nul && !reference.is_discarded();
        json value;
        try {
            value = read_json(input);
        } catch (const JsonSyntaxError& e) {
            if (std::string fault = check_fault(input, e); !fault.empty()) return fault;
            const bool bom = input.starts_with("\xEF\xBB\xBF");
            if (reference_reads && !bom && e.description() != "recursion limit exceeded")
                return std::string("refused a text the reference reads: ") + e.what();
            return "";
        }
        if (!reference_reads) return "read a text the reference refuses";
        if (value != reference)
            return "read " + mcp::write_json(value) + ", the reference " +
                   mcp::write_json(reference);
        for (const int indent : {-1, 2}) {
            const std::string written = mcp::write_json(value, indent);
            if (indent < 0 && written.find('\n') != std::string::npos)
                return "the compact form spans lines";
            if (read_json(written) != value) return "does not read back: " + written;
        }
        return "";
    }

  private:
    static std::string check_fault(std::string_view input, const JsonSyntaxError& e) {
        static constexpr std::string_view kDescriptions[] = {
            "EOF while parsing a list",
            "EOF while parsing an object",
            "EOF while parsing a string",
            "EOF while parsing a value",
            "expected `:`",
            "expected `,` or `]`",
            "expected `,` or `}`",
            "expected ident",
            "expected value",
            "invalid escape",
            "invalid number",
            "number out of range",
            "invalid unicode code point",
            "control character (\\u0000-\\u001F) found while parsing a string",
            "lone leading surrogate in hex escape",
            "unexpected end of hex escape",
            "key must be a string",
            "trailing comma",
            "trailing characters",
            "recursion limit exceeded",
        };
        if (std::find(std::begin(kDescriptions), std::end(kDescriptions), e.description()) ==
            std::end(kDescriptions))
            return "unknown fault description: " + e.description();
        const std::string expected = e.description() + " at line " + std::to_string(e.line()) +
                                     " column " + std::to_string(e.column());
        if (expected != e.what()) return std::string("fault text out of form: ") + e.what();
        // The place: the end of the text for a text that ended too early, else a byte of the
        // stated line (its line feed included).
        std::size_t line_start = 0;
        for (std::size_t line = 1; line < e.line(); ++line) {
            line_start = input.find('\n', line_start);
            if (line_start == std::string_view::npos)
                return std::string("fault beyond the last line: ") + e.what();
            ++line_start;
        }
        const std::size_t line_end = std::min(input.find('\n', line_start), input.size());
        const bool ok = e.description().starts_with("EOF")
                            ? line_end == input.size() && e.column() == input.size() - line_start
                            : e.column() >= 1 && line_start + e.column() - 1 <= line_end &&
                                  line_start + e.column() - 1 < input.size();
        if (!ok) return std::string("fault placed wrongly: ") + e.what();
        return "";
    }
};

}  // namespace quillmark::fuzzing
