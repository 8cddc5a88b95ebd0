// Finding the running executable's path, also after an update replaced its file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/process.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ExecutablePath, IsThePathEvenAfterTheFileWasReplaced) {
    const fs::path dir = fs::temp_directory_path() / ("qlm-exe-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "quill mark";
    fs::copy_file("/bin/sleep", program);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(program.c_str(), program.c_str(), "30", nullptr);
        _exit(127);
    }
    const std::string link = "/proc/" + std::to_string(child) + "/exe";
    // Wait until the child runs the copy rather than this test binary, however long a busy machine
    // takes; a child whose exec failed has ended, and says so at once.
    while (fs::read_symlink(link) != program) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            FAIL() << "the child ended before it ran " << program;
        usleep(10000);
    }
    EXPECT_EQ(quillmark::shell::executable_path_of(link), program.string());

    // An update writes a new file and renames it over the old one.
    { std::ofstream(dir / "next") << "new build"; }
    fs::rename(dir / "next", program);
    EXPECT_EQ(fs::read_symlink(link).string(), program.string() + " (deleted)");
    EXPECT_EQ(quillmark::shell::executable_path_of(link), program.string());

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fs::remove_all(dir);
}

}  // namespace
