// Loading the desktop module from an image in memory, and how a module that will not load ends the
// start.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "lib/desktop_module.hpp"

namespace {

using quillmark::Error;
using quillmark::app::load_desktop_module;
using quillmark::app::run_desktop_module;

std::vector<std::byte> bytes_of(const std::string& text) {
    std::vector<std::byte> out;
    for (char c : text) out.push_back(static_cast<std::byte>(c));
    return out;
}

std::vector<std::byte> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty image and no error here, so a wrong path first
    // shows as a failure to load.
    return bytes_of(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::string load_error(const std::vector<std::byte>& image) {
    try {
        load_desktop_module(image);
    } catch (const Error& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(DesktopModuleLoader, RunsTheEntryOfAWellFormedModule) {
    // The byte vector is a temporary that is gone before the entry is called, so the loaded module
    // must not depend on it.
    const auto entry = load_desktop_module(file_bytes(WITH_ENTRY));
    ASSERT_NE(entry, nullptr);
    char program[] = "quillmark", last[] = "7";
    char* argv[] = {program, last, nullptr};
    // The last argument "7" goes with 27 here, and "3" with 23 in the exit test, so the result
    // shows that argv reached the entry.
    EXPECT_EQ(entry(2, argv), 27);
}

TEST(DesktopModuleLoader, ImagesThatCannotBeLoadedGiveTheReason) {
    struct Case {
        const char* name;
        std::vector<std::byte> image;
        std::string prefix;  // the start of the error text
    };
    // The literal in the cut-off header is split because E is a hex digit and would otherwise join
    // the \x7f escape. Its 7 bytes are the ELF magic and three more, far short of a full header.
    const std::vector<Case> cases = {
        {"empty", {}, "dlopen: "},
        {"not an object", bytes_of("not a shared object at all"), "dlopen: "},
        {"cut-off header",
         bytes_of(std::string("\x7f"
                              "ELF\x02\x01\x01",
                              7)),
         "dlopen: "},
        {"no entry", file_bytes(WITHOUT_ENTRY),
         "dlsym: the module has no quillmark_run_desktop entry"},
    };
    for (const Case& c : cases) {
        // Searching backwards from position 0 can match only at the very start; the text after the
        // prefix is left open.
        EXPECT_EQ(load_error(c.image).rfind(c.prefix, 0), 0u)
            << c.name << ": " << load_error(c.image);
    }
}

TEST(DesktopModuleLoaderDeathTest, TheEntryResultIsTheExitStatus) {
    const auto image = file_bytes(WITH_ENTRY);
    char program[] = "quillmark", last[] = "3";
    char* argv[] = {program, last, nullptr};
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
    EXPECT_EXIT(run_desktop_module(image, 2, argv), ::testing::ExitedWithCode(23), "");
}

TEST(DesktopModuleLoaderDeathTest, AModuleThatWillNotLoadEndsTheStartWith101) {
    const auto image = bytes_of("not a shared object at all");
    char program[] = "quillmark";
    char* argv[] = {program, nullptr};
    EXPECT_EXIT(run_desktop_module(image, 1, argv), ::testing::ExitedWithCode(101),
                "^The application failed to start: cannot load the desktop module: dlopen: ");
}

}  // namespace
