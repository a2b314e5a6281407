#include <gtest/gtest.h>
#include <sys/wait.h>

#include "runtime/Globals.h"
#include "runtime/Host.h"
#include "support/TestSupport.h"
#include "util/ChildProcess.h"
#include "util/Settings.h"
#include "util/Startup.h"
#include "util/SystemNames.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

class StartupTest : public test::RuntimeTest {
  protected:
    StartupTest()
        : cwd_(fs::current_path()), config_("XDG_CONFIG_HOME", (temp_ / "config").string()) {
        fs::create_directories(temp_ / "EXE");
        fs::create_directories(temp_ / "DAT");
        fs::create_directories(temp_ / "LOG");
        app().path = (temp_ / "EXE").string();
        app().exeName = "REPORT";
    }
    ~StartupTest() override {
        fs::current_path(cwd_);
        setLogonNameSource({});
        app() = AppInfo{};
    }

    fs::path cwd_;
    test::ScopedEnv config_;
};

TEST_F(StartupTest, InitGlobalFillsPathsAndDefaults) {
    test::writeFile(temp_ / "DAT" / "VXPARAM.INI",
                    "[PARAM]\r\nCustName=Lumora\r\nCalendar=\r\nDateSep=-\r\n");
    setLogonNameSource([] { return std::string("abcdefghijklmnopqrstuvwxy"); });
    gDateQuote = "#";

    InitGlobal();

    const std::string exe = app().path;
    EXPECT_EQ(gParamINI, exe + "\\..\\DAT\\VXPARAM.INI");
    EXPECT_EQ(gLogFile, exe + "\\..\\LOG\\REPORT.LOG");
    EXPECT_EQ(gErrFile, exe + "\\..\\LOG\\REPORT.ERR");
    EXPECT_EQ(gCustName, "Lumora");
    EXPECT_EQ(gCorpName, "");
    EXPECT_EQ(gCalendar, "YYYY/MM/DD");
    EXPECT_EQ(gDateSep, "-");
    EXPECT_EQ(gLogoFile, "");
    EXPECT_EQ(gAmtFmt, "#,##0");
    EXPECT_EQ(gUserID, "abcdefghijklmnopqrst");
    EXPECT_EQ(gLoginWS, GetPCName());
    EXPECT_FALSE(gLoginWS.empty());
    EXPECT_EQ(gDateQuote, "'");
    EXPECT_EQ(fs::current_path(), temp_ / "EXE");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(StartupTest, InitGlobalTakesAGivenFolderAndIniName) {
    test::writeFile(temp_ / "DAT" / "MY.INI", "[PARAM]\r\nAmtFmt=#,##0.00\r\n");
    // Twenty-five characters, cut by characters and not by bytes.
    setLogonNameSource(
        [] { return std::string("店長店長店長店長店長店長店長店長店長店長店長店長店"); });
    const std::string folder = (temp_ / "DAT").string();

    InitGlobal("MY.INI", folder);

    EXPECT_EQ(gParamINI, folder + "\\MY.INI");
    EXPECT_EQ(gLogFile, folder + "\\REPORT.LOG");
    EXPECT_EQ(gErrFile, folder + "\\REPORT.ERR");
    EXPECT_EQ(gAmtFmt, "#,##0.00");
    EXPECT_EQ(gUserID, "店長店長店長店長店長店長店長店長店長店長");
}

TEST_F(StartupTest, InitGlobalStopsAtAMissingProgramFolder) {
    app().path = (temp_ / "missing").string();
    InitGlobal();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(InitGlobal)"), std::string::npos);
    EXPECT_EQ(gParamINI, "");
    EXPECT_EQ(gCalendar, "");
}

TEST_F(StartupTest, LogsLargerThanTheLimitAreDeleted) {
    gLogFile = (temp_ / "LOG" / "REPORT.LOG").string();
    gErrFile = (temp_ / "LOG" / "REPORT.ERR").string();
    const struct {
        bool errorLog;
        size_t bytes;
        Variant sizeKB;
        bool kept;
    } cases[] = {
        {false, 102400, Variant(), true},   {false, 102401, Variant(), false},
        {true, 102400, Variant(100), true}, {true, 102401, Variant(100), false},
        {false, 2048, Variant("2"), true},  {true, 2049, Variant("2 KB"), false},
    };
    for (const auto& c : cases) {
        const std::string& file = c.errorLog ? gErrFile : gLogFile;
        test::writeFile(file, std::string(c.bytes, 'x'));
        c.errorLog ? ChkErrSize(c.sizeKB) : ChkLogSize(c.sizeKB);
        EXPECT_EQ(fs::exists(file), c.kept) << c.bytes << " " << c.sizeKB.text();
        fs::remove(file);
    }
    ChkLogSize();
    gLogFile.clear();
    ChkLogSize();
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(StartupTest, InitGlobalChecksTheLogSizes) {
    test::writeFile(temp_ / "LOG" / "REPORT.LOG", std::string(102401, 'x'));
    test::writeFile(temp_ / "LOG" / "REPORT.ERR", std::string(102400, 'x'));
    InitGlobal();
    EXPECT_FALSE(fs::exists(temp_ / "LOG" / "REPORT.LOG"));
    EXPECT_TRUE(fs::exists(temp_ / "LOG" / "REPORT.ERR"));
}

TEST_F(StartupTest, SetVXRunHandsTheLoginOverAndStarts) {
    gMenuCntStr = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=MENU.MDB;";
    gGrpID = "ADMIN";
    gUserID = "alice";
    const test::ScopedEnv out("TORVANE_CHILD_OUT", (temp_ / "child.txt").string());

    EXPECT_TRUE(SetVXRun("\"" + test::selfExe() +
                         "\" --gtest_filter=StartupChild.DISABLED_Started "
                         "--gtest_also_run_disabled_tests"));
    int status = 0;
    ASSERT_GT(::wait(&status), 0);

    EXPECT_EQ(GetSetting("SYS", "VX", "VXMENUCNTSTR"), gMenuCntStr);
    EXPECT_EQ(GetSetting("SYS", "VX", "GrpID"), "ADMIN");
    EXPECT_EQ(GetSetting("SYS", "VX", "UserID"), "alice");
    EXPECT_EQ(test::readFile(temp_ / "child.txt"), "1");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(StartupTest, SetVXRunReportsAProgramThatDoesNotExist) {
    EXPECT_FALSE(SetVXRun("C:\\POS\\EXE\\MISSING.EXE /x"));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(SetVXRun)"), std::string::npos);
    EXPECT_NE(host_.boxes[0].prompt.find("代碼:  53"), std::string::npos);
}

// Started by SetVXRun: writes the window style it was given.
TEST(StartupChild, DISABLED_Started) {
    test::writeFile(std::getenv("TORVANE_CHILD_OUT"), std::getenv("TORVANE_WINDOW_STYLE"));
}

}  // namespace
}  // namespace tv
