#pragma once
// A program folder in a temp folder for the log-in and connection routines: the message
// catalogue beside the program, the parameter file, the logs and the per-user stores, all
// inside the temp folder, so that a test can read back every file a run wrote.

#include <filesystem>
#include <string>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/MdbImportFixture.h"
#include "data/basMsg.h"
#include "runtime/Globals.h"
#include "runtime/Host.h"
#include "support/TestSupport.h"

namespace tv::test {

class LoginTest : public RuntimeTest {
  protected:
    LoginTest()
        : config_("XDG_CONFIG_HOME", (temp_ / "config").c_str()),
          savedApp_(app()),
          exe_(temp_ / "EXE") {
        for (const char* folder : {"EXE", "DAT", "LOG"})
            std::filesystem::create_directories(temp_ / folder);
        app().path = exe_.string();
        gParamINI = (temp_ / "DAT" / "VXPARAM.INI").string();
        gErrFile = (temp_ / "LOG" / "PROG.ERR").string();
        gLogFile = (temp_ / "LOG" / "PROG.LOG").string();
        sqliteExec(exe_ / "VXMSG.MDB", R"(
            CREATE TABLE Msg (MsgID VARCHAR(30) COLLATE NOCASE NOT NULL PRIMARY KEY,
                              MsgText VARCHAR(255));
            INSERT INTO Msg VALUES ('Connect_VXMENU_Fail', '無法連接選單資料庫!'),
                ('ErrorNoUserRec', '找不到使用者資料, 請重新登入!'),
                ('ErrorNoRightRec', '找不到您的群組使用此程式的權限設定!'),
                ('ErrorNoRunRight', '您沒有執行此程式的權限!');
        )");
        EXPECT_TRUE(InitMsgDB());
    }
    ~LoginTest() override {
        gConn = Connection();
        gMsgConn = Connection();
        gMsgCmd = Command();
        gMsgRst = Recordset();
        app() = savedApp_;
    }

    std::string errorLog() const { return readFile(gErrFile); }

    ScopedEnv config_;
    AppInfo savedApp_;
    std::filesystem::path exe_;
};

}  // namespace tv::test
