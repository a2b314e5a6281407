// Users, rights and menus on a menu database built by the demo generator's builder, with the
// hand-over in the per-user settings store of a temp folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/LoginFixture.h"
#include "data/basADODB.h"
#include "data/basRight.h"
#include "store/DemoMenu.h"
#include "util/ByteArrays.h"
#include "util/DevIde.h"
#include "util/Ini.h"
#include "util/Settings.h"

namespace tv {
namespace {

class RecordingControls : public FormControls {
  public:
    void hide(std::string_view name) override { hidden.emplace_back(name); }
    std::vector<std::string> hidden;
};

class Rights : public test::LoginTest {
  protected:
    Rights() : menu_(temp_ / "EXE" / "MZ72MENU.MDB") {
        createMenuDatabase(menu_);
        test::sqliteExec(menu_, R"(
            INSERT INTO VX_User (UserID, GrpID) VALUES ('AMY', 'CLERK'), ('BOB', 'NOGRP');
            INSERT INTO VX_Right VALUES
                ('CLERK', 'ORDERS', 'Y', 'y', 'Y', 'N', NULL, 'Y'),
                ('CLERK', 'STOCK', 'N', 'Y', 'Y', 'Y', 'Y', 'Y'),
                ('CLERK', 'EMPTY', '', 'Y', 'Y', 'Y', 'Y', 'Y'),
                ('CLERK', 'NULL', NULL, 'Y', 'Y', 'Y', 'Y', 'Y'),
                ('CLERK', 'LOWER', 'y', 'Y', 'Y', 'Y', 'Y', 'Y'),
                ('CLERK', 'LOWERN', 'n', 'Y', 'Y', 'Y', 'Y', 'Y');
        )");
    }

    void handOver(const std::string& user, const std::string& group) {
        SaveSetting("SYS", "VX", "VXMENUCNTSTR", test::jetConnectionString(menu_));
        SaveSetting("SYS", "VX", "GrpID", group);
        SaveSetting("SYS", "VX", "UserID", user);
    }

    void openMenuAsMain() {
        ASSERT_TRUE(ConnectADO(test::jetConnectionString(menu_), gConn));
        SetDBType();
    }

    std::filesystem::path menu_;
};

TEST_F(Rights, SetRightAnswersByUserGroupAndRunFlag) {
    struct Case {
        const char *user, *group, *program;
        bool allowed;
        std::string errorText;
    };
    const std::vector<Case> cases = {
        {"AMY", "CLERK", "ORDERS", true, ""},
        {"amy", "CLERK", "ORDERS", true, ""},  // the database compares without case
        {"NOBODY", "CLERK", "ORDERS", false, "找不到使用者資料, 請重新登入!"},
        {"BOB", "NOGRP", "ORDERS", false, "找不到您的群組使用此程式的權限設定!"},
        {"AMY", "CLERK", "UNKNOWN", false, "找不到您的群組使用此程式的權限設定!"},
        {"AMY", "CLERK", "STOCK", false, "您沒有執行此程式的權限!"},
        // Only "N" refuses: empty, Null and the lower-case "n" all let the program run.
        {"AMY", "CLERK", "EMPTY", true, ""},
        {"AMY", "CLERK", "NULL", true, ""},
        {"AMY", "CLERK", "LOWERN", true, ""},
        {"O'Neil", "CLERK", "ORDERS", false, "找不到使用者資料, 請重新登入!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.program);
        handOver(c.user, c.group);
        std::string errorText = "stale";
        EXPECT_EQ(SetRight(c.program, errorText), c.allowed);
        EXPECT_EQ(errorText, c.errorText);
        EXPECT_EQ(gUserID, c.user);
        EXPECT_EQ(gGrpID, c.group);
    }
    EXPECT_TRUE(host_.boxes.empty()) << "refusals are results, not boxes";
    EXPECT_EQ(errorLog(), "");
}

TEST_F(Rights, TheHandOverServesOneStart) {
    handOver("AMY", "CLERK");
    std::string errorText;
    ASSERT_TRUE(SetRight("ORDERS", errorText));
    for (const char* key : {"VXMENUCNTSTR", "GrpID", "UserID"})
        EXPECT_EQ(GetSetting("SYS", "VX", key, "missing"), "") << key;

    EXPECT_FALSE(SetRight("ORDERS", errorText));
    EXPECT_EQ(errorText, "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt, "無法連接選單資料庫!\r\n");
    EXPECT_EQ(host_.boxes[0].style, mb::Critical);
    EXPECT_EQ(gUserID, "");
}

TEST_F(Rights, AMenuDatabaseThatFailsShowsItsStringWithoutThePassword) {
    SaveSetting("SYS", "VX", "VXMENUCNTSTR",
                "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (temp_ / "NONE.MDB").string() +
                    ";Jet OLEDB:Database Password=Menu#Secret;");
    std::string errorText;
    EXPECT_FALSE(SetRight("ORDERS", errorText));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("Jet OLEDB:Database Password=****;"), std::string::npos)
        << host_.boxes[0].prompt;
    EXPECT_EQ(host_.boxes[0].prompt.find("Menu#Secret"), std::string::npos);
    EXPECT_EQ(gPrompt.find("Menu#Secret"), std::string::npos);
    EXPECT_EQ(errorLog().find("Menu#Secret"), std::string::npos);
}

TEST_F(Rights, OnlyAnUpperCaseYKeepsAButton) {
    handOver("AMY", "CLERK");
    RecordingControls form;
    std::string errorText;
    ASSERT_TRUE(SetRight("ORDERS", errorText, &form));
    // AFlag "y", UFlag "N", QFlag Null hide theirs; DFlag and PFlag "Y" keep theirs.
    EXPECT_EQ(form.hidden,
              (std::vector<std::string>{"cmdAddnew", "cmdUpdate", "cmdQuery", "cmdBrowse"}));
}

TEST_F(Rights, DevelopmentModeGrantsEverythingAndLeavesTheHandOver) {
    app().path = (buildFolder() / "tests").string();
    ASSERT_TRUE(ChkDevIDE());
    handOver("AMY", "CLERK");
    RecordingControls form;
    std::string errorText;
    EXPECT_TRUE(SetRight("STOCK", errorText, &form));
    EXPECT_EQ(gGrpID, kDevelopmentLogin);
    EXPECT_EQ(gUserID, kDevelopmentLogin);
    EXPECT_EQ(gMenuCntStr,
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=..\\..\\EXE\\MZ72MENU.MDB;"
              "Jet OLEDB:Database Password=7093;");
    EXPECT_TRUE(form.hidden.empty());
    EXPECT_EQ(GetSetting("SYS", "VX", "UserID"), "AMY");
    EXPECT_TRUE(ChkRight("ANY", "UNKNOWN")) << "VXKIT holds every right";

    WriteINI(gParamINI, "PARAM", "MenuDBPwd", "other");
    EXPECT_TRUE(SetRight("STOCK", errorText));
    EXPECT_NE(gMenuCntStr.find("Database Password=other;"), std::string::npos);
}

TEST_F(Rights, ChkRightWantsYInAnyCaseOnTheMainConnection) {
    openMenuAsMain();
    struct Case {
        const char* program;
        bool allowed;
    };
    const std::vector<Case> cases = {{"ORDERS", true},  {"LOWER", true}, {"STOCK", false},
                                     {"EMPTY", false},  {"NULL", false}, {"LOWERN", false},
                                     {"UNKNOWN", false}};
    for (const Case& c : cases) EXPECT_EQ(ChkRight("CLERK", c.program), c.allowed) << c.program;
    EXPECT_NE(gSQL.find(" Where GrpID = 'CLERK' And ProgID = 'UNKNOWN'"), std::string::npos);

    gUserID = kDevelopmentLogin;
    EXPECT_FALSE(ChkRight("CLERK", "UNKNOWN")) << "the group alone is no development login";
    gGrpID = kDevelopmentLogin;
    EXPECT_TRUE(ChkRight("CLERK", "UNKNOWN"));
}

TEST_F(Rights, ChkRightReportsAFailureAndRefuses) {
    EXPECT_FALSE(ChkRight("CLERK", "ORDERS"));  // gConn was never opened
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(ChkRight)"), std::string::npos);
}

TEST_F(Rights, UpdUserPwdStoresTheCodedPasswordAndTheTime) {
    openMenuAsMain();
    EXPECT_TRUE(UpdUserPwd("n3w-Pass", "AMY"));
    EXPECT_EQ(test::sqliteScalar(menu_, "SELECT UserPwd FROM VX_User WHERE UserID = 'AMY'"),
              PwdCode("n3w-Pass"));
    EXPECT_NE(PwdCode("n3w-Pass"), "n3w-Pass");
    EXPECT_NE(test::sqliteScalar(menu_, "SELECT PwdUpdDate FROM VX_User WHERE UserID = 'AMY'"),
              "<null>");
    EXPECT_EQ(test::sqliteScalar(menu_, "SELECT UserPwd FROM VX_User WHERE UserID = 'BOB'"),
              "<null>");

    EXPECT_TRUE(UpdUserPwd("x", "NOBODY")) << "no row is no failure";
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(Rights, UpdUserPwdReportsTheStatementWithoutThePassword) {
    gNowSQL = "now()";
    EXPECT_FALSE(UpdUserPwd("n3w-Pass", "AMY"));  // gConn was never opened
    ASSERT_EQ(host_.boxes.size(), 1u);
    const std::string& box = host_.boxes[0].prompt;
    EXPECT_NE(box.find("(UpdUserPwd\r\nSQL: UPDATE VX_User SET UserPwd = ****"), std::string::npos)
        << box;
    EXPECT_NE(box.find(" , PwdUpdDate = now() WHERE UserID = 'AMY')"), std::string::npos) << box;
}

}  // namespace
}  // namespace tv
