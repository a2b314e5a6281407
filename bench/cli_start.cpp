// The start of torvane-cli on a check over an empty range (the whole process: loading, opening
// the store file, the statement, the output), next to the sqlite3 command line running the
// same statement written for SQLite on the same file. The two run interleaved, each many
// times; the medians of wall and CPU time and their ratio are printed.
// Usage: bench_cli_start [RUNS] [DB] [CLI]   (default: 41 runs on a demo store of 30 days, the
// torvane-cli of this build)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/DemoStore.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double wallMs;
    double cpuMs;
};

double ms(const timeval& t) {
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

// One run with standard output thrown away; exits when the program fails.
Sample run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto began = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    std::filesystem::path db;
    if (argc > 2) {
        db = argv[2];
    } else {
        db = std::filesystem::temp_directory_path() / "torvane-bench-cli-start" / "MZ7.MDB";
        std::filesystem::create_directories(db.parent_path());
        tv::DemoOptions options;
        options.start = tv::VbDate::fromParts(2024, 1, 1);
        options.force = true;
        tv::buildDemoStore(db, options);
    }
    const std::string program = argc > 3 ? argv[3] : TORVANE_CLI;
    const std::vector<std::string> cli = {program,  "setmeal",    "--db", db.string(),
                                          "--from", "2024/01/01", "--to", "2023/12/31"};
    const std::vector<std::string> anchor = {
        "sqlite3", db.string(),
        "SELECT OPDate, OrderPID, Sum(CASE WHEN ItemType = 'S1' THEN Qty END) AS S1Qty,"
        " Sum(CASE WHEN ItemType = 'A1' THEN Qty END) AS A1Qty FROM vieworderi"
        " WHERE OPDate >= '2024-01-01 00:00:00' AND OPDate <= '2023-12-31 00:00:00'"
        " AND ItemType IN ('S1', 'S2', 'A1') GROUP BY OPDate, OrderPID"};
    run(cli);  // page cache warm for both
    run(anchor);
    std::vector<double> cliWall, cliCpu, anchorWall, anchorCpu;
    for (int i = 0; i < runs; ++i) {
        const Sample a = run(cli);
        const Sample b = run(anchor);
        cliWall.push_back(a.wallMs);
        cliCpu.push_back(a.cpuMs);
        anchorWall.push_back(b.wallMs);
        anchorCpu.push_back(b.cpuMs);
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d runs each, interleaved; load average %.2f\n", runs, load[0]);
    std::printf("torvane-cli setmeal (empty range): wall %.2f ms, CPU %.2f ms\n", median(cliWall),
                median(cliCpu));
    std::printf("sqlite3, the same statement:       wall %.2f ms, CPU %.2f ms\n",
                median(anchorWall), median(anchorCpu));
    std::printf("ratio: wall %.2f, CPU %.2f (goal: torvane-cli at most 8 ms)\n",
                median(cliWall) / median(anchorWall), median(cliCpu) / median(anchorCpu));
    return 0;
}
