// The framework's own statements on a chain's central database on the PostgreSQL server, as a
// program there runs them on its main connection: the parameter store, the record helpers,
// the edit locks, the activity log and code table, and the table export and import.

#include <gtest/gtest.h>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/basADODB.h"
#include "data/basAPLog.h"
#include "data/basDump.h"
#include "data/basLock.h"
#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class FrameworkPostgresTest : public test::RuntimeTest {
  protected:
    FrameworkPostgresTest() {
        EXPECT_TRUE(ConnectADB(test::PgCluster::shared().centralDatabase("framework")));
        SetDBType();
        gUserID = "U01";
        gLoginWS = "WS01";
        psql(
            "INSERT INTO xxCODE (RNo, CodeType, Code, Dscp, Seq) VALUES "
            "(1, 'PayType', '1', '信用卡', 1), (2, 'PayType', '2', 'it''s, 簽帳', 2);"
            "CREATE TABLE SHIFT (RNo INTEGER, ShiftID VARCHAR(10), ShiftName VARCHAR(20), "
            "EditInfo VARCHAR(30), EditTime TIMESTAMP(0));"
            "INSERT INTO SHIFT VALUES (1, 'S1', '早班', NULL, NULL), (2, 'S2', '晚班', '', NULL)");
    }
    ~FrameworkPostgresTest() override { gConn = Connection(); }

    static std::string psql(const std::string& sql) {
        return test::PgCluster::shared().psql(sql, "framework");
    }
};

TEST_F(FrameworkPostgresTest, SettingsAndRecordHelpersRunOnTheServer) {
    EXPECT_EQ(gNowSQL, "now()");
    EXPECT_EQ(gDateQuote, "'");
    EXPECT_TRUE(SetParamValue("OPDATE", "2024/03/05"));  // inserts
    EXPECT_TRUE(SetParamValue("OPDATE", "2024/03/06"));  // updates
    EXPECT_EQ(ParamValue("OPDATE"), "2024/03/06");
    EXPECT_EQ(psql("SELECT count(*) FROM xxPARAM WHERE UpdDate IS NOT NULL"), "1");

    Recordset rs;
    ASSERT_TRUE(QryByKeyText("xxCODE", "Dscp", "it's, 簽帳", rs));
    EXPECT_EQ(rs("Code").Value(), Variant("2"));
    ASSERT_TRUE(QryByKey("xxCODE", "Seq", 1, rs));
    EXPECT_EQ(rs("Dscp").Value(), Variant("信用卡"));
    EXPECT_TRUE(getRec("xxCODE", "CodeType = 'PayType' AND Seq > 1", rs));
    EXPECT_TRUE(getRecByRNo("xxCODE", 2, rs));
    EXPECT_EQ(GetRecCount("SELECT * FROM xxCODE"), 2);
    EXPECT_EQ(GetNextRNo("xxCODE"), 3);

    EXPECT_TRUE(DelByRNo("xxCODE", 2));
    EXPECT_FALSE(DelByRNo("xxCODE", 2));  // no row went
    EXPECT_TRUE(DelByKey("xxCODE", "Code", "1"));
    EXPECT_TRUE(DelTable("xxPARAM", ""));
    EXPECT_EQ(psql("SELECT (SELECT count(*) FROM xxCODE) + (SELECT count(*) FROM xxPARAM)"), "0");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FrameworkPostgresTest, EditLocksAreTakenAndFreedInTheRow) {
    ASSERT_TRUE(TXChkLock("SHIFT", 1));
    EXPECT_EQ(psql("SELECT EditInfo || ' ' || (EditTime IS NOT NULL) FROM SHIFT WHERE RNo = 1"),
              "WS01 true");
    EXPECT_TRUE(TXUnLock("SHIFT", 1));
    EXPECT_EQ(psql("SELECT EditInfo FROM SHIFT WHERE RNo = 1"), "");

    // The key is the first column after the row number, whatever case the server gives names.
    ASSERT_TRUE(TXChkLockByKey("SHIFT", "S2"));
    EXPECT_EQ(psql("SELECT ShiftID FROM SHIFT WHERE EditInfo = 'U01'"), "S2");
    EXPECT_TRUE(TXUnLockByKEY("SHIFT", "S2"));
    EXPECT_EQ(psql("SELECT count(*) FROM SHIFT WHERE EditInfo = 'U01'"), "0");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FrameworkPostgresTest, TheActivityLogAndCodeTableRunOnTheServer) {
    WriteAPLog(" PROG ", "SAVE", "O'Neil 改了 2 筆");
    WriteAPLog("PROG", "DEL", "x", Variant("備註"));
    EXPECT_EQ(psql("SELECT string_agg(UserID || '|' || LoginWS || '|' || ProgID || '|' || "
                   "LogMsg || '|' || Remark || '|' || (FileDate IS NOT NULL), ';' ORDER BY RNo) "
                   "FROM xxAPLOG"),
              "U01|WS01|PROG|O'Neil 改了 2 筆||true;U01|WS01|PROG|x|備註|true");
    std::string dscp;
    EXPECT_TRUE(getCodeDscp("PayType", "1", dscp));
    EXPECT_EQ(dscp, "信用卡");
    EXPECT_FALSE(getCodeDscp("PayType", "9", dscp));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(FrameworkPostgresTest, ATableExportsAndImportsThroughTheServer) {
    const auto csv = temp_ / "codes.csv";
    Recordset rs = gConn.Execute("SELECT RNo, CodeType, Code, Dscp, Seq FROM xxCODE ORDER BY RNo");
    ASSERT_TRUE(SaveRST2CSV(rs, csv.string(), false, true));
    psql(
        "CREATE TABLE CODECOPY (CodeType VARCHAR(20), Code VARCHAR(20), Dscp VARCHAR(60), "
        "Seq SMALLINT)");
    int64_t count = 0;
    ASSERT_TRUE(LoadTextToDB(csv.string(), "CODECOPY", "", count))
        << (host_.boxes.empty() ? "" : host_.boxes[0].prompt) << test::readFile(csv);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(psql("SELECT count(*) FROM (SELECT CodeType, Code, Dscp, Seq FROM xxCODE EXCEPT "
                   "SELECT * FROM CODECOPY) AS differ"),
              "0");

    const auto dump = temp_ / "shift.txt";
    ASSERT_TRUE(DumpTable(gConn, "SHIFT", dump.string()));
    EXPECT_EQ(fromCp950(test::readFile(dump)), "1\tS1\t早班\t\t\r\n2\tS2\t晚班\t\t\r\n");
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace tv
