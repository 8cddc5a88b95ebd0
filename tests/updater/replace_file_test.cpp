// Replacing the executable and keeping the one it replaced until the new one is known to start:
// the target is never missing, the kept file goes back in one step, and nothing is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "shell/updater/replace_file.hpp"
#include "support/error_text.hpp"
#include "test_tools.hpp"

namespace quillmark::shell::updater {
namespace {

namespace fs = std::filesystem;
using quillmark::testing::error_of;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string kOld = "#!/bin/sh\necho 0.2.1\n";
const std::string kNew = "#!/bin/sh\necho 0.3.0\n";

ino_t inode_of(const fs::path& path) {
    struct stat file {};
    return ::stat(path.c_str(), &file) == 0 ? file.st_ino : 0;
}

class ReplaceFile : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(target(), kOld);
        fs::permissions(target(), fs::perms(0750));
        old_inode_ = inode_of(target());
    }

    fs::path target() const { return folder_.path() / "quillmark"; }
    fs::path kept() const { return folder_.path() / ".quillmark.previous"; }
    std::set<std::string> folder() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempDir folder_;
    ino_t old_inode_ = 0;
};

TEST_F(ReplaceFile, KeepsTheReplacedFileAsASecondNameOfItBesideTheTarget) {
    EXPECT_EQ(kept_name(target()), kept());
    const auto file = replace_file(target(), kNew, true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->target, target());
    EXPECT_EQ(file->kept, kept());
    EXPECT_EQ(read_file(target()), kNew);
    EXPECT_EQ(fs::status(target()).permissions() & fs::perms::all, fs::perms(0750));
    // The very file that stood there, not a copy: it had its second name before it lost its first.
    EXPECT_EQ(inode_of(kept()), old_inode_);
    EXPECT_EQ(folder(), (std::set<std::string>{"quillmark", ".quillmark.previous"}));
}

TEST_F(ReplaceFile, PutsTheKeptFileBackOrLetsItGo) {
    struct Case {
        const char* name;
        bool put_back;
        std::string target;
    };
    const Case cases[] = {{"put back", true, kOld}, {"let go", false, kNew}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto file = replace_file(target(), kNew, true);
        ASSERT_TRUE(file);
        if (c.put_back)
            put_back(*file);
        else
            let_go(*file);
        EXPECT_EQ(read_file(target()), c.target);
        if (c.put_back) {
            EXPECT_EQ(inode_of(target()), old_inode_);
        }
        EXPECT_EQ(folder(), std::set<std::string>{"quillmark"});
    }
}

TEST_F(ReplaceFile, KeepsNothingWhenNotAskedOrWhenNothingStoodThere) {
    EXPECT_FALSE(replace_file(target(), kNew, false));
    EXPECT_EQ(read_file(target()), kNew);
    EXPECT_EQ(folder(), std::set<std::string>{"quillmark"});

    fs::remove(target());
    EXPECT_FALSE(replace_file(target(), kNew, true));
    EXPECT_EQ(read_file(target()), kNew);
    EXPECT_EQ(folder(), std::set<std::string>{"quillmark"});
}

// A kept file a crash left behind is an older version still: the next replacement keeps the file
// that stands at the target now.
TEST_F(ReplaceFile, AKeptFileLeftBehindGivesWayToTheFileReplacedNow) {
    write_file(kept(), "#!/bin/sh\necho 0.1.0\n");
    const auto file = replace_file(target(), kNew, true);
    ASSERT_TRUE(file);
    EXPECT_EQ(read_file(kept()), kOld);
    put_back(*file);
    EXPECT_EQ(read_file(target()), kOld);
}

TEST_F(ReplaceFile, AKeptFileThatIsGoneCannotBePutBackAndLettingItGoIsNoFailure) {
    const auto file = replace_file(target(), kNew, true);
    ASSERT_TRUE(file);
    fs::remove(kept());
    EXPECT_EQ(error_of([&] { put_back(*file); }),
              "Could not put the previous version back: No such file or directory.");
    EXPECT_EQ(read_file(target()), kNew);
    EXPECT_EQ(error_of([&] { let_go(*file); }), "(no error)");
}

// A target that cannot be replaced (here a folder, which takes neither a second name nor a file
// renamed over it) stays as it was, and neither a new nor a kept file is left behind.
TEST_F(ReplaceFile, AFailedReplacementLeavesNothingBehind) {
    const fs::path folder_target = folder_.path() / "app";
    fs::create_directory(folder_target);
    write_file(folder_target / "inside", kOld);
    struct Case {
        bool keep;
        const char* error;
    };
    const Case cases[] = {
        {true, "Could not install the update: Operation not permitted."},
        {false, "Could not install the update: Is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        EXPECT_EQ(error_of([&] { replace_file(folder_target, kNew, c.keep); }), c.error);
        EXPECT_EQ(folder(), (std::set<std::string>{"quillmark", "app"}));
        EXPECT_EQ(read_file(folder_target / "inside"), kOld);
    }
}

}  // namespace
}  // namespace quillmark::shell::updater
