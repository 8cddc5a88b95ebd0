// Where a running executable's file is, however its name has been replaced and put back since the
// process started.
#include "common/running_executable.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "support/temp_folder.hpp"

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// A copy of a small program running as a child, under `name` in a folder of its own.
class RunningCopy {
  public:
    explicit RunningCopy(const std::string& name) : program_(folder_.path() / name) {
        fs::copy_file("/bin/sleep", program_);
        // Closed on both sides once the child runs the copy: its end, read here, is the sign.
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(program_.c_str(), program_.c_str(), "600", nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        char byte = 0;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    }
    ~RunningCopy() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    fs::path link() const { return "/proc/" + std::to_string(pid_) + "/exe"; }
    const fs::path& program() const { return program_; }

  private:
    plan::testing::TempFolder folder_;
    fs::path program_;
    pid_t pid_ = -1;
};

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// What an update does: a new file renamed over the program, the old one kept under a second name.
void replace(const fs::path& program) {
    const fs::path next = program.parent_path() / "next";
    write_file(next, "the new build");
    fs::create_hard_link(program, program.parent_path() / ".previous");
    fs::rename(next, program);
}

// What a start that failed does after it: the kept file renamed back over the program.
void put_back(const fs::path& program) {
    fs::rename(program.parent_path() / ".previous", program);
}

TEST(RunningExecutable, IsTheExecutablesOwnNameAfterAnyReplacementsAndPutBacks) {
    const struct {
        const char* what;
        std::string name;
        std::function<void(const fs::path&)> change;
        std::optional<std::string> refused;  // after the program's path, when it is refused
    } cases[] = {
        {"as started", "quillmark", [](const fs::path&) {}, std::nullopt},
        {"replaced by an update", "quillmark", replace, std::nullopt},
        {"replaced and put back", "quillmark",
         [](const fs::path& p) {
             replace(p);
             put_back(p);
         },
         std::nullopt},
        {"replaced and put back twice", "quill mark",
         [](const fs::path& p) {
             for (int i = 0; i < 2; ++i) {
                 replace(p);
                 put_back(p);
             }
         },
         std::nullopt},
        // The kernel's mark is not stripped from a name that really ends so.
        {"named with the mark", "quillmark (deleted)", [](const fs::path&) {}, std::nullopt},
        {"named with the mark, another file at the name without it", "quillmark (deleted)",
         [](const fs::path& p) { write_file(p.parent_path() / "quillmark", "another program"); },
         std::nullopt},
        {"named with the mark, then replaced", "quillmark (deleted)", replace, std::nullopt},
        {"removed", "quillmark", [](const fs::path& p) { fs::remove(p); }, " was removed."},
        {"a folder in its place", "quillmark",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         " is not a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunningCopy running(c.name);
        ASSERT_EQ(fs::read_symlink(running.link()), running.program());
        c.change(running.program());
        if (!c.refused) {
            EXPECT_EQ(executable_behind(running.link()), running.program());
            continue;
        }
        try {
            executable_behind(running.link());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), "Could not find the running executable: " +
                                    running.program().string() + *c.refused);
        }
    }
}

}  // namespace
}  // namespace quillmark
