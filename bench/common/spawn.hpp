#pragma once
// Shared by the benchmark drivers: starting a program from argument and environment lists.
#include <spawn.h>

#include <string>
#include <vector>

namespace quillmark::bench {

// Starts argv[0], looked up in PATH, with exactly `env` and the given descriptor actions; gives
// posix_spawnp's result (0 when started).
inline int spawn_program(pid_t& pid, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env,
                         const posix_spawn_file_actions_t* actions) {
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    return posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data());
}

}  // namespace quillmark::bench
