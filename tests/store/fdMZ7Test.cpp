#include "store/fdMZ7.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "data/AdoTestSupport.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"
#include "util/Settings.h"

namespace tv {
namespace {

using test::sqliteExec;
using test::sqliteScalar;

// Puts an environment variable back as it was.
class EnvGuard {
  public:
    EnvGuard(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~EnvGuard() { set(old_); }

  private:
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// An empty store database on gConn, a private settings store, and the store settings cleared.
class FdMZ7Test : public test::RuntimeTest {
  protected:
    FdMZ7Test() : db_(temp_ / "MZ7.MDB"), config_("XDG_CONFIG_HOME", (temp_ / "config").string()) {
        createStoreDatabase(db_);
        EXPECT_TRUE(ConnectMDB(db_.string(), gConn));
        SetDBType();
        for (std::string* text :
             {&gOPDate, &gStoreID, &gInputCustCount, &gShowTableTime, &gSlipRemark, &gPOSID})
            *text = "stale";
        gOPDate8 = gImgFilePath = Variant("stale");
        gLogoFile = "stale";
        app().path = "/opt/torvane/EXE";
    }
    ~FdMZ7Test() override {
        gConn = Connection();
        app().path = appPath_;
    }

    void params(const std::string& values) const {
        sqliteExec(db_, "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES " + values);
    }
    std::string scalar(const std::string& sql) const { return sqliteScalar(db_, sql); }

    std::filesystem::path db_;
    EnvGuard config_;
    const std::string appPath_ = app().path;
};

TEST_F(FdMZ7Test, ReadsEverySettingFromTheDatabase) {
    params(
        "('OPDATE', '2024/3/5'), ('StoreID', '007'), ('InputCustCount', 'Y'), "
        "('ShowTableTime', 'Y'), ('SlipRemark', '謝謝光臨'), ('ImgFilePath', 'D:\\Img'), "
        "('LogoFile', 'LOGO.BMP')");
    SaveSetting("MZ7", "SYS", "POSID", "WS07");
    InitMZ7();
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(gOPDate, "2024/03/05");
    EXPECT_EQ(gOPDate8, Variant("20240305"));
    EXPECT_EQ(gStoreID, "007");
    EXPECT_EQ(gInputCustCount, "Y");
    EXPECT_EQ(gShowTableTime, "Y");
    EXPECT_EQ(gSlipRemark, "謝謝光臨");
    EXPECT_EQ(gPOSID, "WS07");
    EXPECT_EQ(gImgFilePath, Variant("D:\\Img"));
    EXPECT_EQ(gLogoFile, "/opt/torvane/EXE\\..\\DAT\\LOGO.BMP");
    // A good business date is not written back.
    EXPECT_EQ(scalar("SELECT ParamValue || '|' || ifnull(UpdDate, 'none') FROM xxPARAM "
                     "WHERE ParamID = 'OPDATE'"),
              "2024/3/5|none");
}

TEST_F(FdMZ7Test, MissingAndEmptyEntriesTakeTheirDefaults) {
    gCustName = "客戶";
    gCorpName = "公司";
    params("('StoreID', ''), ('SlipRemark', ''), ('LogoFile', '')");
    InitMZ7();
    EXPECT_EQ(gStoreID, "客戶");
    EXPECT_EQ(gInputCustCount, "N");
    EXPECT_EQ(gShowTableTime, "N");
    EXPECT_EQ(gSlipRemark, "公司");
    EXPECT_EQ(gImgFilePath, Variant(".\\ImgFile"));
    EXPECT_EQ(gLogoFile, "stale");  // only a value replaces the loader's logo
    // A terminal without its setting becomes WS01, and keeps it.
    EXPECT_EQ(gPOSID, "WS01");
    EXPECT_EQ(GetSetting("MZ7", "SYS", "POSID"), "WS01");
}

TEST_F(FdMZ7Test, ABadOrMissingBusinessDateIsResetToTodayAndWritten) {
    const struct {
        const char* rows;
        const char* stored;
    } cases[] = {
        {"", "1|2024/03/05|2024-03-05 14:30:15|none"},
        {"('OPDATE', '')", "1|2024/03/05|none|2024-03-05 14:30:15"},
        {"('OPDATE', 'garbage')", "1|2024/03/05|none|2024-03-05 14:30:15"},
        {"('OPDATE', '2024/02/30')", "1|2024/03/05|none|2024-03-05 14:30:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        sqliteExec(db_, "DELETE FROM xxPARAM");
        if (*c.rows) params(c.rows);
        host_.boxes.clear();
        InitMZ7();
        ASSERT_EQ(host_.boxes.size(), 1u);
        EXPECT_EQ(host_.boxes[0].prompt, "營業日期設定錯誤\r\n重設為: 2024/03/05");
        EXPECT_EQ(host_.boxes[0].style, mb::Exclamation | mb::OKOnly);
        EXPECT_EQ(gPrompt, host_.boxes[0].prompt);
        EXPECT_EQ(gOPDate, "2024/03/05");
        EXPECT_EQ(gOPDate8, Variant("20240305"));
        EXPECT_EQ(scalar("SELECT count(*) || '|' || ParamValue || '|' || ifnull(FileDate, 'none') "
                         "|| '|' || ifnull(UpdDate, 'none') FROM xxPARAM WHERE ParamID = 'OPDATE'"),
                  c.stored);
    }
}

TEST_F(FdMZ7Test, WithoutTheParameterTableTheDefaultsStillApply) {
    sqliteExec(db_, "DROP TABLE xxPARAM");
    InitMZ7();
    // The reset could not be written, so no box claims it was.
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(SetParamValue)"), std::string::npos);
    EXPECT_EQ(gOPDate, "2024/03/05");
    EXPECT_EQ(gInputCustCount, "N");
    EXPECT_EQ(gPOSID, "WS01");
}

TEST_F(FdMZ7Test, AFailingStepStopsTheRestAndIsReported) {
    params("('OPDATE', '2024/3/5'), ('ImgFilePath', 'img')");
    // A settings store that cannot be written: the terminal step fails.
    test::writeFile(temp_ / "config", "a file where the folder should be");
    InitMZ7();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(fdMZ7_InitMZ7)"), std::string::npos);
    EXPECT_EQ(gOPDate, "2024/03/05");
    EXPECT_EQ(gSlipRemark, "");
    EXPECT_EQ(gImgFilePath, Variant("stale"));  // not reached
}

TEST_F(FdMZ7Test, PriceCaptionsByLevel) {
    sqliteExec(db_,
               "INSERT INTO MENUTYPE (TypeNo, Price1Cap, Price2Cap, Price3Cap) VALUES "
               "(2, '大', '中', NULL), (0, '零', '', '')");
    const struct {
        Variant type, level;
        const char* caption;
    } cases[] = {
        {2, "1", "大"},      {"2", 2, "中"},     {2, "3", ""},
        {2, "4", ""},        {2, "", ""},        {9, "1", ""},
        {"2 號", "1", "大"}, {"abc", "1", "零"}, {Variant::Null(), "1", "零"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.text() + "/" + c.level.text());
        EXPECT_EQ(getPriceCap(c.type, c.level), c.caption);
    }
    EXPECT_EQ(gSQL, "Select * FROM MENUTYPE WHERE TypeNo = 0");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FdMZ7Test, ShiftNames) {
    sqliteExec(db_, "INSERT INTO SHIFT (ShiftID, ShiftName) VALUES ('1', '早班'), ('N''2', NULL)");
    std::string name = "untouched";
    EXPECT_FALSE(getShiftName("9", name));
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(getShiftName(" 1 ", name));
    EXPECT_EQ(name, "早班");
    EXPECT_TRUE(getShiftName("N'2", name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(gSQL, "Select *  from SHIFT  WHERE ShiftID = 'N''2'");
}

TEST_F(FdMZ7Test, MainPayTypesKeepTheirDefaultsWhereTheTableIsSilent) {
    std::string card = "x", charge = "x", voucher = "x";
    sqliteExec(db_,
               "INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '2', '月結'), "
               "('PayType', '4', '其他'), ('Area', '1', '一樓')");
    EXPECT_TRUE(getMainPayType(card, charge, voucher));
    EXPECT_EQ(card, "信用卡");
    EXPECT_EQ(charge, "月結");
    EXPECT_EQ(voucher, "禮卷消費");

    sqliteExec(db_, "DROP TABLE xxCODE");
    EXPECT_FALSE(getMainPayType(card, charge, voucher));
    EXPECT_EQ(charge, "簽帳消費");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(fdMZ7_getMainPayType)"), std::string::npos);
}

TEST_F(FdMZ7Test, FieldCheckTellsWhetherATableHasAField) {
    EXPECT_TRUE(FieldCheck("ORDERH", "OrderPID"));
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_FALSE(FieldCheck("ORDERH", "NoSuchField"));
    EXPECT_FALSE(FieldCheck("ORDERH]; DELETE FROM ORDERH; --", "OrderPID"));
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_NE(host_.boxes[1].prompt.find("(FieldCheck)"), std::string::npos);
}

TEST_F(FdMZ7Test, PathEntry) {
    {
        const EnvGuard path("PATH", "/usr/bin:/bin");
        ShowPathEntry();
    }
    {
        const EnvGuard path("PATH", std::nullopt);
        ShowPathEntry();
    }
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0].prompt.rfind("PATH entry = ", 0), 0u);
    EXPECT_NE(host_.boxes[0].prompt.find(" and length = 13"), std::string::npos);
    EXPECT_EQ(host_.boxes[0].style, mb::OKOnly);
    EXPECT_EQ(host_.boxes[1].prompt, "No PATH environment variable exists.");
}

}  // namespace
}  // namespace tv
