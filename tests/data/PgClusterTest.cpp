// The private PostgreSQL cluster of a test run does not outlive the run, even a killed one.

#include "support/PgCluster.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "util/ChildProcess.h"

namespace tv::test {
namespace {

// Child: starts a cluster of its own, tells where, and waits to be killed.
TEST(PgClusterTest, DISABLED_HoldACluster) {
    const auto& cluster = PgCluster::shared();
    const char* odbc = std::getenv("ODBCSYSINI");  // this program's own ODBC folder
    std::ofstream(std::getenv("TV_PG_REPORT")) << cluster.socketDir() << '\n'
                                               << (odbc ? odbc : "") << '\n';
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

// A process that has ended but was not reaped yet counts as gone.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return static_cast<bool>(stat >> number >> name >> state) && state != "Z";
}

bool within(std::chrono::seconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(PgClusterTest, AKilledTestRunLeavesNoServerBehind) {
    TempDir temp;
    const auto report = temp / "cluster";
    ScopedEnv own("TV_PG_SOCKET_DIR", std::nullopt);  // the child must not reuse ours
    ScopedEnv where("TV_PG_REPORT", report.string());
    std::vector<std::string> arguments = childArguments("PgClusterTest.DISABLED_HoldACluster");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);

    std::string folder, odbc;
    ASSERT_TRUE(within(std::chrono::seconds(60), [&] {
        std::ifstream(report) >> folder >> odbc;
        return !odbc.empty();
    }));
    pid_t server = 0;
    std::ifstream(folder + "/data/postmaster.pid") >> server;
    ASSERT_GT(server, 0);
    ASSERT_TRUE(running(server));

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(within(std::chrono::seconds(30), [&] { return !running(server); }));
    EXPECT_TRUE(within(std::chrono::seconds(30), [&] { return !std::filesystem::exists(folder); }));
    // The killed child could not clear up its own ODBC folder.
    if (const char* mine = std::getenv("ODBCSYSINI"); !mine || odbc != mine)
        std::filesystem::remove_all(odbc);
}

}  // namespace
}  // namespace tv::test
