// The message catalogue on real catalogue files in a program folder of a temp folder, and the
// catalogue the build ships.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/AdoTestSupport.h"
#include "data/basMsg.h"
#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

constexpr const char* kCatalogue = R"(
    CREATE TABLE Msg (MsgID VARCHAR(30) COLLATE NOCASE NOT NULL PRIMARY KEY,
                      MsgText VARCHAR(255));
    INSERT INTO Msg VALUES ('Twice', '%%1 與 %%1'), ('Three', '%%1-%%2-%%3'),
                           ('NoText', NULL), ('FileExist', '檔案已存在');
)";

class MsgCatalogue : public test::RuntimeTest {
  protected:
    MsgCatalogue() : savedPath_(app().path) {
        exe_ = temp_ / "EXE";
        std::filesystem::create_directories(exe_);
        app().path = exe_.string();
        gErrFile = (temp_ / "prog.ERR").string();
        test::sqliteExec(exe_ / "VXMSG.MDB", kCatalogue);
    }
    ~MsgCatalogue() override {
        gMsgConn = Connection();
        gMsgCmd = Command();
        gMsgRst = Recordset();
        app().path = savedPath_;
    }

    std::string errorLog() const { return test::readFile(gErrFile); }

    std::string savedPath_;
    std::filesystem::path exe_;
};

TEST_F(MsgCatalogue, LookupsFillThePlaceholdersInOrder) {
    struct Case {
        Variant id, p1, p2, p3;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Unknown", "x", {}, {}, "Unknown"},
        {"A%%1", "x", {}, {}, "A%%1"},  // an identifier is returned as it is
        {"x' OR '1'='1", {}, {}, {}, "x' OR '1'='1"},
        {"Twice", "甲", {}, {}, "甲 與 甲"},
        {"Three", "a", "b", "c", "a-b-c"},
        {"Three", "a", {}, "c", "a-%%2-%%3"},  // a later value waits for the earlier ones
        {"Three", {}, "b", "c", "%%1-%%2-%%3"},
        {"Three", 1, 2.5, "", "1-2.5-"},
        {"NoText", "x", {}, {}, ""},
        {"fileexist", {}, {}, {}, "檔案已存在"},  // identifiers compare without case, as in Jet
    };
    ASSERT_TRUE(InitMsgDB());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.text());
        EXPECT_EQ(LocalMsg(c.id, c.p1, c.p2, c.p3), c.expected);
        EXPECT_EQ(VXMSG(c.id, c.p1, c.p2, c.p3), c.expected);
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(MsgCatalogue, LookupsBeforeTheCatalogueIsOpenGiveNothingAndAreLoggedOnly) {
    EXPECT_EQ(LocalMsg("FileExist"), "");
    EXPECT_EQ(VXMSG("FileExist"), "");
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(host_.beeps, 0);
    const std::string log = errorLog();
    EXPECT_NE(log.find(toCp950("處理程序: (LocalMsg)\r\n")), std::string::npos);
    EXPECT_NE(log.find(toCp950("處理程序: (VXMSG)\r\n")), std::string::npos);
}

TEST_F(MsgCatalogue, AMissingCatalogueIsShownWithItsPath) {
    std::filesystem::remove(exe_ / "VXMSG.MDB");
    EXPECT_FALSE(InitMsgDB());
    const std::string expected = "Error Open MSGDB:" + exe_.string() + "\\VXMSG.MDB";
    EXPECT_EQ(gPrompt, expected);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt, expected);
    EXPECT_EQ(host_.boxes[0].style, mb::Information);
}

TEST_F(MsgCatalogue, AnInstalledProgramReadsTheCatalogueOfItsDataFolder) {
    const auto data = temp_ / "share" / "torvane";
    std::filesystem::create_directories(data);
    std::filesystem::rename(exe_ / "VXMSG.MDB", data / "VXMSG.MDB");
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg("FileExist"), "檔案已存在");

    // One beside the program comes first.
    test::sqliteExec(exe_ / "VXMSG.MDB",
                     "CREATE TABLE Msg (MsgID VARCHAR(30), MsgText VARCHAR(255));"
                     "INSERT INTO Msg VALUES ('FileExist', 'beside')");
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg("FileExist"), "beside");
}

TEST_F(MsgCatalogue, TheParameterFileNamesACatalogueInsideTheProgramFolder) {
    std::filesystem::create_directories(exe_ / "sub");
    test::sqliteExec(exe_ / "sub" / "MY.MDB",
                     "CREATE TABLE Msg (MsgID VARCHAR(30), MsgText VARCHAR(255));"
                     "INSERT INTO Msg VALUES ('Hi', '你好 %%1')");
    gParamINI = (temp_ / "VXPARAM.INI").string();
    test::writeFile(gParamINI, "[PARAM]\r\nVXMSG=sub\\MY.MDB\r\n");
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg("Hi", "王"), "你好 王");

    // A full path still has the program folder put in front of it.
    const std::string full = (exe_ / "VXMSG.MDB").string();
    test::writeFile(gParamINI, "[PARAM]\r\nVXMSG=" + full + "\r\n");
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt, "Error Open MSGDB:" + exe_.string() + "\\" + full);
}

TEST_F(MsgCatalogue, ACatalogueThatCannotBeUsedIsReported) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const auto& p) { test::writeFile(p, "plain text"); }},
        {"no table Msg", [](const auto& p) { test::sqliteExec(p, "CREATE TABLE Other (x)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.boxes.clear();
        std::filesystem::remove(exe_ / "VXMSG.MDB");
        c.make(exe_ / "VXMSG.MDB");
        EXPECT_FALSE(InitMsgDB());
        ASSERT_EQ(host_.boxes.size(), 1u);
        EXPECT_TRUE(host_.boxes[0].prompt.starts_with("處理程序: (InitMsgDB)\r\n"));
    }
}

TEST_F(MsgCatalogue, ALookupDoesNotKeepOthersFromChangingTheCatalogue) {
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg("FileExist"), "檔案已存在");
    test::sqliteExec(exe_ / "VXMSG.MDB",
                     "UPDATE Msg SET MsgText = '已有此檔' WHERE MsgID = 'FileExist'");
    EXPECT_EQ(LocalMsg("FileExist"), "已有此檔");
}

TEST_F(MsgCatalogue, TheShippedCatalogueHasEveryMessageTheFrameworkAsksFor) {
    app().path = TORVANE_BINARY_DIR "/tests";
    ASSERT_TRUE(InitMsgDB());
    for (const char* id : {"ErrorRNo", "FileExist", "Connect_VXMENU_Fail", "ErrorNoUserRec",
                           "ErrorNoRightRec", "ErrorNoRunRight", "ErrorFGDelItem"}) {
        const std::string text = VXMSG(id);
        EXPECT_FALSE(text.empty()) << id;
        EXPECT_NE(text, id);
    }
}

}  // namespace
}  // namespace tv
