#include "shell/process.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/error.hpp"
#include "shell/core.hpp"
#include "shell/gobject.hpp"
#include "shell/launcher.hpp"

namespace quillmark::shell {

std::string executable_path() {
    GErrorOut error;
    GCharPtr target(g_file_read_link("/proc/self/exe", &error));
    if (!target) throw Error(error.message());
    GCharPtr valid(g_utf8_make_valid(target.get(), -1));
    return valid.get();
}

namespace detail {

void restart_process(const Core& core) {
    std::vector<std::string> argv = core.argv;
    if (argv.empty()) argv.emplace_back();
    argv.front() = executable_path();
    launch_detached(argv);  // throws when the new process cannot start; this one then stays
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace detail
}  // namespace quillmark::shell
