// Starting the game (or Xvfb) as a child process with extra environment, for the window's
// real-display test and its benchmark.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace brivantelo::test {

// Starts `args` with `extraEnv` ("NAME=value") and this process's environment, its output to
// /dev/null (and its errors too when `quietErrors`); -1 if it could not be started. The
// variables that choose where a program shows itself (a display, a terminal multiplexer)
// are the child's only when `extraEnv` gives them.
inline pid_t spawnChild(std::vector<std::string> args, const std::vector<std::string>& extraEnv,
                        bool quietErrors) {
    std::vector<std::string> env(extraEnv);
    const auto named = [](const std::string& entry, std::string_view name) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
               entry[name.size()] == '=';
    };
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool overridden = false;
        for (const std::string_view name : {"DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY"}) {
            overridden = overridden || named(entry, name);
        }
        for (const std::string& extra : extraEnv) {
            overridden = overridden || named(entry, extra.substr(0, extra.find('=')));
        }
        if (!overridden) {
            env.push_back(entry);
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quietErrors) {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace brivantelo::test
