// The framework connection from the per-user settings and from the parameter file, on store
// files in a temp folder; the program's end is watched in a child process.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "data/FrameworkConnection.h"
#include "data/LoginFixture.h"
#include "util/ByteArrays.h"
#include "util/DevIde.h"
#include "util/Ini.h"
#include "util/Settings.h"

namespace tv {
namespace {

// Boxes as "style|prompt" on stderr, where a death test can read them.
class StderrHost : public ScriptedHost {
  public:
    int msgBox(const std::string& prompt, int style, const std::string&) override {
        std::cerr << style << "|" << prompt << std::endl;
        return mb::OK;
    }
};

class FrameworkConnection : public test::LoginTest {
  protected:
    FrameworkConnection() : db_(temp_ / "DAT" / "MAIN.MDB") {
        test::sqliteExec(db_, "CREATE TABLE T (A INTEGER)");
    }
    ~FrameworkConnection() override { setOdbcDriverFor("SQLOLEDB", saved_); }

    std::string jet() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db_.string();
    }
    std::string missingJet() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (temp_ / "NONE.MDB").string();
    }
    void storeSettings(const std::string& id, const std::string& cnt, const std::string& pwd) {
        SaveSetting("VX_KIT", "ADOCntStr", id, cnt);
        SaveSetting("VX_KIT", "DBPWD", id, Encrypt(pwd, frameworkKey()));
    }
    // The dying child shows its box through a host that writes it out.
    static void inChild(const std::function<void()>& body) {
        StderrHost loud;
        setHost(&loud);
        body();
    }

    std::filesystem::path db_;
    std::string saved_ = odbcDriverFor("SQLOLEDB");
};

TEST_F(FrameworkConnection, InitGCNTAddsThePasswordTheProviderWants) {
    struct Case {
        std::string stored, expected;
    };
    const std::string odbc = test::odbcConnectionString(db_);
    const std::vector<Case> cases = {
        {jet(), jet() + ";Jet OLEDB:Database Password=Pw 1;"},
        {"provider=microsoft.jet.oledb.4.0;data source=" + db_.string(),
         "provider=microsoft.jet.oledb.4.0;data source=" + db_.string() +
             ";Jet OLEDB:Database Password=Pw 1;"},
        {odbc, odbc + ";Password=Pw 1;"},
        {jet() + ";Jet OLEDB:Database PASSWORD=given",
         jet() + ";Jet OLEDB:Database PASSWORD=given"},
        {odbc + "pAsSwOrD=given;", odbc + "pAsSwOrD=given;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        storeSettings("POS1", c.stored, "Pw 1");
        EXPECT_EQ(InitGCNT("POS1"), Variant(true));
        EXPECT_EQ(gCNT, c.expected);
        EXPECT_EQ(gDBPwd, "Pw 1");
        EXPECT_FALSE(gNowSQL.empty()) << "the dialect comes from the opened connection";
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FrameworkConnection, InitGCNTTakesTheWorkstationsApplicationWithoutAnArgument) {
    storeSettings("POS2", jet(), "two");
    storeSettings("POS3", missingJet(), "three");
    SaveSetting("SYS", "VX", "APID", "POS2");
    EXPECT_EQ(InitGCNT(), Variant(true));
    EXPECT_EQ(gDBPwd, "two");
    EXPECT_NE(Encrypt("two", frameworkKey()), "two") << "the setting holds no clear password";
}

TEST_F(FrameworkConnection, InitGCNTEndsTheProgramWithoutAConnectionString) {
    EXPECT_EXIT(inChild([] { InitGCNT("NONE"); }), ::testing::ExitedWithCode(EXIT_FAILURE),
                "16\\|未設定連線字串!\r\n請系統管理人員檢查主選單系統設定");
}

TEST_F(FrameworkConnection, InitGCNTEndsTheProgramWhenTheConnectionFailsAndHidesThePassword) {
    storeSettings("POS1", missingJet(), "Pw#9");
    EXPECT_EXIT(inChild([] { InitGCNT("POS1"); }), ::testing::ExitedWithCode(EXIT_FAILURE),
                "16\\|連線失敗!\r\n.*NONE.MDB;Jet OLEDB:Database Password=\\*\\*\\*\\*;\r\n");
}

TEST_F(FrameworkConnection, InitGCNTUsesTheParameterFileInTheDevelopmentEnvironment) {
    app().path = (buildFolder() / "tests").string();
    WriteINI(gParamINI, "PARAM", "GCNT", jet());
    storeSettings("POS1", missingJet(), "unused");
    EXPECT_EQ(InitGCNT("POS1"), Variant(true));
    EXPECT_EQ(gCNT, jet()) << "no password is added";

    WriteINI(gParamINI, "PARAM", "GCNT", missingJet() + ";Pwd=dev#1");
    EXPECT_EXIT(inChild([] { InitGCNT(); }), ::testing::ExitedWithCode(EXIT_FAILURE),
                "0\\|連線失敗!\r\n.*NONE.MDB;Pwd=\\*\\*\\*\\*\n");
}

TEST_F(FrameworkConnection, SetINIGCNTAsksForAMissingPasswordWhateverTheProvider) {
    struct Case {
        std::string ini;
        std::optional<std::optional<std::string>> answer;  // none: no box expected
        std::string expected;
    };
    const std::vector<Case> cases = {
        {jet(), std::optional<std::string>("Pw 2"), jet() + ";Password=Pw 2;"},
        {jet(), std::optional<std::string>(), jet() + ";Password=;"},  // Cancel
        {jet() + ";PassWord=given;", std::nullopt, jet() + ";PassWord=given;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        host_.boxes.clear();
        WriteINI(gParamINI, "PARAM", "GCNT", c.ini);
        if (c.answer) host_.inputs.push_back(*c.answer);
        EXPECT_EQ(SetINIGCNT(), Variant(true));
        EXPECT_EQ(gCNT, c.expected);
        ASSERT_EQ(host_.boxes.size(), c.answer ? 1u : 0u);
        if (!c.answer) continue;
        EXPECT_EQ(host_.boxes[0].style, ScriptedHost::kPasswordBox) << "typing stays hidden";
        EXPECT_EQ(host_.boxes[0].title, "資料庫連線密碼");
        EXPECT_EQ(host_.boxes[0].prompt, c.ini);
    }
}

TEST_F(FrameworkConnection, SetINIGCNTPrefillsTheBoxAndFailsQuietly) {
    WriteINI(gParamINI, "PARAM", "GCNT", missingJet() + ";Pwd=old#1");
    EXPECT_EQ(SetINIGCNT(), Variant(false));
    EXPECT_EQ(gDBPwd, "****") << "OK without typing takes the placeholder";
    ASSERT_EQ(host_.boxes.size(), 1u) << "the failed connection shows nothing";
    EXPECT_EQ(host_.boxes[0].prompt, missingJet() + ";Pwd=****") << "the box shows no password";
    EXPECT_NE(errorLog().find("(ConnectADO)"), std::string::npos);
}

TEST_F(FrameworkConnection, InitINIgCNTAsksOnlyForSqlServer) {
    // No SQL Server driver: the connection fails at once and nothing reaches the network.
    setOdbcDriverFor("SQLOLEDB", (temp_ / "no-driver.so").string());
    struct Case {
        std::string ini;
        bool asks;
        bool connects;
    };
    const std::vector<Case> cases = {
        {jet(), false, true},
        {"Provider=sqloledb;Data Source=SRV;Initial Catalog=MZ7", true, false},
        {"Provider=SQLOLEDB;Data Source=SRV;Password=given", false, false},
        {"SQLOLEDB", false, false},  // at the first character it does not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        host_.boxes.clear();
        host_.inputs.push_back(std::optional<std::string>());
        WriteINI(gParamINI, "PARAM", "GCNT", c.ini);
        EXPECT_EQ(InitINIgCNT(), Variant(c.connects));
        EXPECT_EQ(host_.boxes.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(gCNT, c.asks ? c.ini + ";Password=;" : c.ini);
        host_.inputs.clear();
    }
}

}  // namespace
}  // namespace tv
