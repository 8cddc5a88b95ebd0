// libFuzzer target: arbitrary bytes as the protocol server's standard input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "line_checks.hpp"
#include "plan/database.hpp"

namespace {

std::optional<quillmark::plan::Connection> plan;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One plan file for the whole run, so tools work on a growing plan.
    char pattern[] = "/tmp/quillmark-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    plan.emplace(quillmark::plan::open_database(std::string(pattern) + "/quillmark.sqlite"));
    quillmark::plan::ensure_schema(*plan);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string fault = quillmark::fuzzing::check_session(*plan, input);
    if (!fault.empty()) {
        std::fprintf(stderr, "protocol fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
