#pragma once
// Two copies of this test program running one disabled test each at the same moment, over one
// store file, each writing what it saw to its own file for the parent to check.

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "util/ChildProcess.h"

namespace tv::test {

// Starts the children with NAME set to "A" and "B", lets them go together once both are up, and
// waits for them; the exit status of each.
inline std::vector<int> raceTwoChildren(const std::string& test, const std::filesystem::path& go) {
    std::vector<pid_t> pids;
    for (const char* name : {"A", "B"}) {
        ScopedEnv env("TV_RACER", name);
        std::vector<std::string> arguments = childArguments(test);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            pids.push_back(pid);
    }
    std::ofstream(go).put('1');
    std::vector<int> statuses;
    for (pid_t pid : pids) {
        int status = 0;
        const bool exited = waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        statuses.push_back(exited ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

// In a child: waits for the parent's signal to start.
inline void waitForGo(const std::filesystem::path& go) {
    while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline std::string racerName() {
    const char* name = std::getenv("TV_RACER");
    return name ? name : "";
}

// The lines of a child's result file.
inline std::vector<std::string> resultLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace tv::test
