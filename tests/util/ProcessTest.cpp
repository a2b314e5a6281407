#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"
#include "util/ChildProcess.h"
#include "util/PathMap.h"
#include "util/Process.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    const struct {
        const char* line;
        Args args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog \t a   ", {"prog", "a"}},
        {"", {}},
        {"\"C:\\Program Files\\x.exe\" \"a b\" c", {"C:\\Program Files\\x.exe", "a b", "c"}},
        {"C:\\POS\\EXE\\REPORT.EXE /u", {"C:\\POS\\EXE\\REPORT.EXE", "/u"}},
        {"prog \"a\\\"b\"", {"prog", "a\"b"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog a\\\\\\\\\"b c\"", {"prog", "a\\\\b c"}},
        {"prog C:\\dir\\ x", {"prog", "C:\\dir\\", "x"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog $HOME ; rm -rf x | y", {"prog", "$HOME", ";", "rm", "-rf", "x", "|", "y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

class ShellTest : public test::RuntimeTest {
  protected:
    ShellTest() : cwd_(fs::current_path()) {
        fs::current_path(temp_.path());
        setDriveFolder('C', temp_.path());
    }
    ~ShellTest() override {
        fs::current_path(cwd_);
        clearDriveFolders();
        app() = AppInfo{};
    }

    static int waitFor(int64_t pid) {
        int status = 0;
        EXPECT_EQ(::waitpid(static_cast<pid_t>(pid), &status, 0), pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static int32_t errorOf(const std::string& line, int style = vbwin::NormalFocus) {
        try {
            Shell(line, style);
        } catch (const VbError& error) {
            return error.number();
        }
        return 0;
    }

    // The command line that runs the child test below with the given arguments.
    static std::string childLine(const std::string& program, const std::string& arguments) {
        return "\"" + program +
               "\" --gtest_filter=ShellChild.DISABLED_Report --gtest_also_run_disabled_tests " +
               arguments;
    }

    fs::path cwd_;
};

// Shell metacharacters reach the program as plain arguments: nothing went through a shell.
TEST_F(ShellTest, StartsTheProgramDirectlyWithItsArguments) {
    const test::ScopedEnv out("TORVANE_CHILD_OUT", (temp_ / "child.txt").string());
    const int64_t pid = Shell(
        childLine(test::selfExe(), "\"a b\" $HOME ; echo x > hacked `id` q\\\"uote C:\\dir\\"),
        vbwin::MaximizedFocus);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitFor(pid), 0);

    Args expected = test::childArguments("ShellChild.DISABLED_Report");
    for (const char* argument :
         {"a b", "$HOME", ";", "echo", "x", ">", "hacked", "`id`", "q\"uote", "C:\\dir\\"})
        expected.push_back(argument);
    expected.push_back("3");
    std::ifstream in(temp_ / "child.txt");
    Args got;
    for (std::string line; std::getline(in, line);) got.push_back(line);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(fs::exists(temp_ / "hacked"));
}

TEST_F(ShellTest, FindsProgramsByWindowsPathsAndInTheProgramFolder) {
    const test::ScopedEnv out("TORVANE_CHILD_OUT", (temp_ / "child.txt").string());
    fs::create_directories(temp_ / "pos" / "exe");
    fs::create_symlink(test::selfExe(), temp_ / "pos" / "exe" / "report");
    app().path = (temp_ / "pos" / "exe").string();
    for (const std::string& program :
         {std::string("C:\\POS\\EXE\\REPORT.EXE"), std::string("Report.exe")}) {
        fs::remove(temp_ / "child.txt");
        const int64_t pid = Shell(childLine(program, ""), vbwin::Hide);
        ASSERT_EQ(waitFor(pid), 0) << program;
        EXPECT_TRUE(fs::exists(temp_ / "child.txt")) << program;
    }
}

TEST_F(ShellTest, FailuresRaiseAtOnce) {
    test::writeFile(temp_ / "notes.txt", "not a program");
    const struct {
        std::string line;
        int style;
        int32_t number;
    } cases[] = {
        {"no-such-program-torvane", vbwin::NormalFocus, err::kFileNotFound},
        {"C:\\POS\\EXE\\MISSING.EXE /x", vbwin::NormalFocus, err::kFileNotFound},
        {(temp_ / "missing").string() + " a", vbwin::NormalFocus, err::kFileNotFound},
        {"C:\\", vbwin::NormalFocus, err::kFileNotFound},
        {(temp_ / "notes.txt").string(), vbwin::NormalFocus, err::kPathFileAccess},
        {"   ", vbwin::NormalFocus, err::kInvalidCall},
        {"\"\" x", vbwin::NormalFocus, err::kInvalidCall},
        {"true", 5, err::kInvalidCall},
        {"true", 9, err::kInvalidCall},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.line, c.style), c.number) << c.line;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Started by the tests above: writes its arguments and the window style it was given.
TEST(ShellChild, DISABLED_Report) {
    std::ofstream out(std::getenv("TORVANE_CHILD_OUT"));
    for (const std::string& argument : test::ownArguments()) out << argument << "\n";
    out << std::getenv(kWindowStyleVariable) << "\n";
}

}  // namespace
}  // namespace tv
