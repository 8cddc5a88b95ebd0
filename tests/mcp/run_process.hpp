/*
 * Gives the child its standard streams through posix_spawn file actions, waits for it with a time
 * limit, then reads back what it wrote. Input and output normally go through files in the scratch
 * folder, so a child with much to write cannot block on a full pipe while the parent only waits.
 * Runs that overlap in time need separate scratch folders, because the file names are fixed.
 */
#pragma once
// Starts the built executable with a chosen argument list, environment and standard input, and
// collects what it writes and how it ends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmark::plan::testing {

struct ProcessResult {
    int exit_status = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, with no error.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

enum class Streams {
    Normal,
    OutputUnread,  // standard output is a pipe whose reader has gone away already
    NoInput,       // started without any standard input
};

// The program started is QUILLMARK_EXE whatever argv[0] says, and env replaces the whole
// environment. Throws only when the pipe or the start fails; a bad exit is reported in the result.
inline ProcessResult run_process(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env, const std::string& input,
                                 const std::string& scratch_folder,
                                 Streams streams = Streams::Normal) {
    const bool close_output = streams == Streams::OutputUnread;
    const std::string in_path = scratch_folder + "/stdin", out_path = scratch_folder + "/stdout",
                      err_path = scratch_folder + "/stderr";
    // The temporary stream is closed at the end of this statement, so the input is on disk before
    // the child opens it.
    std::ofstream(in_path, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams == Streams::NoInput) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    }
    int pipe_fds[2] = {-1, -1};
    if (close_output) {
        if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
        // With the read end closed before the start, no process holds a reader and the child's
        // first write already fails.
        close(pipe_fds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // These arrays point into the caller's strings, which outlive the call, and must end in a null
    // pointer.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, QUILLMARK_EXE, &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (close_output) close(pipe_fds[1]);
    if (rc != 0) throw std::runtime_error("could not start the executable");

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped; its status then shows a signal, which
            // becomes -1 below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ProcessResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // An unread run writes no output file, and one left by an earlier run in the same folder must
    // not be taken for its output.
    result.out = close_output ? "" : read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace quillmark::plan::testing
