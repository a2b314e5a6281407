#pragma once
// Running this test program again as a second process, to see what a later run of a program
// finds, and an environment variable set for the length of a test.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tv::test {

inline std::string selfExe() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The arguments of the running process as the kernel holds them.
inline std::vector<std::string> ownArguments() {
    const std::string raw = readFile("/proc/self/cmdline");
    std::vector<std::string> arguments;
    for (size_t at = 0; at < raw.size();) {
        const size_t end = raw.find('\0', at);
        arguments.push_back(raw.substr(at, end - at));
        at = end + 1;
    }
    return arguments;
}

// The arguments that run only the given (disabled) test of this program.
inline std::vector<std::string> childArguments(const std::string& test) {
    return {selfExe(), "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
}

// Runs this program with only the given test and waits; the exit status, -1 when it failed.
inline int runChild(const std::string& test) {
    std::vector<std::string> arguments = childArguments(test);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Sets (or, with nullopt, removes) an environment variable and puts the old value back
// afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) const {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace tv::test
