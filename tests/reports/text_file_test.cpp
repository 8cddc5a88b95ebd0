// Saving a text file where a temporary file and a rename cannot do what a plain write does: links,
// and a folder the user may not create files in.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/commands.hpp"
#include "plan/store_fixture.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

namespace fs = std::filesystem;
using testing::TempFolder;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveTextFile, LinksGetWhatAPlainWriteGivesThem) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setup;
        const char* save_through;
        std::vector<const char*> links;          // still symbolic links afterwards
        std::vector<const char*> show_new_text;  // names that read the new text afterwards
    };
    const Case cases[] = {
        {"a symbolic link to a file",
         [](const fs::path& d) {
             write_file(d / "target.md", "old");
             fs::create_symlink("target.md", d / "link.md");
         },
         "link.md",
         {"link.md"},
         {"link.md", "target.md"}},
        {"a dangling symbolic link creates the file it names",
         [](const fs::path& d) { fs::create_symlink("target.md", d / "link.md"); },
         "link.md",
         {"link.md"},
         {"link.md", "target.md"}},
        {"a chain of links ending nowhere",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             fs::create_symlink("sub/middle.md", d / "link.md");
             fs::create_symlink("target.md", d / "sub/middle.md");
         },
         "link.md",
         {"link.md", "sub/middle.md"},
         {"link.md", "sub/target.md"}},
        {"a file with a second hard link",
         [](const fs::path& d) {
             write_file(d / "first.md", "an older and longer text");
             fs::create_hard_link(d / "first.md", d / "second.md");
         },
         "second.md",
         {},
         {"first.md", "second.md"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path& d = folder.path();
        c.setup(d);
        const CommandResult saved = save_text_file((d / c.save_through).string(), "new");
        ASSERT_TRUE(saved.ok()) << saved.error.value_or("");
        for (const char* link : c.links) EXPECT_TRUE(fs::is_symlink(d / link)) << link;
        for (const char* name : c.show_new_text) EXPECT_EQ(read_file(d / name), "new") << name;
    }
}

constexpr uid_t kNobody = 65534;

// Runs `body` as a user that a folder's permissions bind: as this process when it is not root, and
// in a child that drops to "nobody" when it is (root may create files in any folder). Answers the
// body's answer: 0 when all went as expected, else the number of the step that did not.
int as_unprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SaveTextFile, WritesInPlaceInAFolderWithoutCreatePermission) {
    TempFolder scratch;
    const fs::path folder = scratch.path() / "shared";
    const fs::path report = folder / "report.md";
    fs::create_directory(folder);
    write_file(report, "the first, longer version of the report");
    fs::permissions(scratch.path(), fs::perms(0755));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(report.c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(folder, fs::perms(0555));
    struct stat before {};
    ASSERT_EQ(::stat(report.c_str(), &before), 0);

    const int failed_step = as_unprivileged([&] {
        // The folder really refuses new files to this user, and the report is writable.
        const int probe = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (probe >= 0 || errno != EACCES) return 1;
        if (::access(report.c_str(), W_OK) != 0) return 2;
        if (!save_text_file(report.string(), "short").ok()) return 3;
        if (save_text_file((folder / "new.md").string(), "x").error !=
            "Couldn't save the file: Permission denied")
            return 4;
        return 0;
    });
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(failed_step, 0);
    EXPECT_EQ(read_file(report), "short");
    struct stat after {};
    ASSERT_EQ(::stat(report.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(entries(folder), std::vector<std::string>{"report.md"});
}

}  // namespace
}  // namespace quillmark::plan
