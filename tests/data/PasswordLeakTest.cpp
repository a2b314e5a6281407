// A run of the log-in and connection routines with a password, after which every file the run
// wrote and every box is searched for the password in the clear.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/FrameworkConnection.h"
#include "data/LoginFixture.h"
#include "data/basADODB.h"
#include "data/basRight.h"
#include "runtime/Guard.h"
#include "runtime/VbError.h"
#include "store/DemoMenu.h"
#include "util/ByteArrays.h"
#include "util/Ini.h"
#include "util/Settings.h"
#include "util/TextFiles.h"

namespace tv {
namespace {

class PasswordLeak : public test::LoginTest {};

// The password passes through every routine that takes one; afterwards no file under the temp
// folder (settings, registry, logs, databases, the parameter file) and no box holds it.
TEST_F(PasswordLeak, NoFileOrBoxHoldsThePasswordInTheClear) {
    const std::string secret = "Zq7-Secret";
    const auto main = temp_ / "DAT" / "MAIN.MDB";
    const auto menu = temp_ / "EXE" / "MZ72MENU.MDB";
    test::sqliteExec(main, "CREATE TABLE T (A INTEGER)");
    buildDemoMenu(menu, false);
    const std::string jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + main.string();
    const std::string missing =
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (temp_ / "NONE.MDB").string();

    SaveSetting("VX_KIT", "ADOCntStr", "POS1", jet);
    SaveSetting("VX_KIT", "DBPWD", "POS1", Encrypt(secret, frameworkKey()));
    ASSERT_EQ(InitGCNT("POS1"), Variant(true));
    ASSERT_NE(gCNT.find(secret), std::string::npos);

    // A provider that echoes the connection string in its error.
    guardedRun(
        "Open", [] { raise(-2147467259, "Cannot open " + gCNT); }, LogErrMsg);
    guardedRun("Open", [] { raise(-2147467259, "Cannot open " + gCNT); });

    WriteLog("Connected: " + gCNT);
    ASSERT_TRUE(ConnectADO(test::jetConnectionString(menu), gConn));
    SetDBType();
    EXPECT_TRUE(UpdUserPwd(secret, "ADMIN"));

    WriteINI(gParamINI, "PARAM", "GCNT", missing);
    host_.inputs.push_back(secret);
    EXPECT_EQ(SetINIGCNT(), Variant(false));

    SaveSetting("SYS", "VX", "VXMENUCNTSTR", missing + ";Jet OLEDB:Database Password=" + secret);
    std::string errorText;
    EXPECT_FALSE(SetRight("TORVANE", errorText));

    // The program's end after a failed framework connection, its box written to a file.
    SaveSetting("VX_KIT", "ADOCntStr", "POS2", missing);
    SaveSetting("VX_KIT", "DBPWD", "POS2", Encrypt(secret, frameworkKey()));
    const auto endBox = temp_ / "LOG" / "end-box.txt";
    EXPECT_EXIT(
        {
            std::ofstream out(endBox);
            out << std::unitbuf;
            ConsoleHost console(out);
            setHost(&console);
            InitGCNT("POS2");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
    EXPECT_NE(test::readFile(endBox).find("連線失敗!"), std::string::npos);

    EXPECT_GE(host_.boxes.size(), 3u);
    for (const auto& box : host_.boxes)
        EXPECT_EQ(box.prompt.find(secret), std::string::npos) << box.prompt;
    EXPECT_EQ(gPrompt.find(secret), std::string::npos);

    gConn = Connection();
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(test::readFile(entry.path()).find(secret), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 8) << "settings, logs, databases and the parameter file were searched";
    EXPECT_NE(errorLog().find("Password=****"), std::string::npos) << "the log was written";
    EXPECT_NE(test::readFile(gLogFile).find("Connected: Provider="), std::string::npos);
}

}  // namespace
}  // namespace tv
