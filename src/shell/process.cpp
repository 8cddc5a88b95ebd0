#include "shell/process.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/error.hpp"
#include "shell/core.hpp"
#include "shell/gobject.hpp"
#include "shell/restart.hpp"

namespace quillmark::shell {

std::string executable_path_of(const std::string& exe_link) {
    GErrorOut error;
    GCharPtr target(g_file_read_link(exe_link.c_str(), &error));
    if (!target) throw Error(error.message());
    std::string path = target.get();
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) {
        const std::string original = path.substr(0, path.size() - kDeleted.size());
        if (g_file_test(original.c_str(), G_FILE_TEST_EXISTS)) path = original;
    }
    GCharPtr valid(g_utf8_make_valid(path.c_str(), -1));
    return valid.get();
}

std::string executable_path() {
    return executable_path_of("/proc/self/exe");
}

namespace detail {

void restart_process(Core& core, const Responder& responder) {
    if (core.restarting) throw Error("A restart is already under way");
    std::vector<std::string> argv = core.argv;
    if (argv.empty()) argv.emplace_back();
    argv.front() = executable_path();
    // Throws when the new process cannot be started at all; this one then stays.
    start_and_await(argv, {STDOUT_FILENO, STDERR_FILENO}, kRestartWait,
                    [core = core.self.lock(), responder](const RestartOutcome& outcome) {
                        // What the new process wrote while it started is this process's output.
                        std::fwrite(outcome.output.data(), 1, outcome.output.size(), stderr);
                        if (outcome.started) end_process();
                        core->restarting = false;
                        std::fprintf(stderr, "quillmark: the restart failed: %s\n",
                                     outcome.error.c_str());
                        responder.reject(outcome.error);
                    });
    core.restarting = true;
}

void end_process() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace detail
}  // namespace quillmark::shell
