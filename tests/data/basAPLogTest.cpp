#include "data/basAPLog.h"

#include <gtest/gtest.h>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::sqliteExec;
using test::sqliteScalar;

class ActivityLogTest : public test::RuntimeTest {
  protected:
    ActivityLogTest() : db_(temp_ / "MZ7.MDB") {
        createStoreDatabase(db_);
        EXPECT_TRUE(ConnectMDB(db_.string(), gConn));
        SetDBType();
        gUserID = "ann";
        gLoginWS = "WS1";
    }
    ~ActivityLogTest() override { gConn = Connection(); }

    std::string scalar(const std::string& sql) const { return sqliteScalar(db_, sql); }

    std::filesystem::path db_;
};

TEST_F(ActivityLogTest, WriteApLogStoresTrimmedTextsAndTheDatabaseTime) {
    sqliteExec(db_, "DELETE FROM xxAPLOG");
    WriteAPLog("VX100", " Save ", "O'Neil's order");
    WriteAPLog("VX100", "Del", "m", " why ");
    EXPECT_EQ(scalar("SELECT group_concat(UserID || '|' || LoginWS || '|' || ProgID || '|' || "
                     "ActionID || '|' || LogMsg || '|' || ifnull(Remark, 'null') || '|' || "
                     "FileDate, ';') FROM (SELECT * FROM xxAPLOG ORDER BY RNo)"),
              "ann|WS1|VX100|Save|O'Neil's order||2024-03-05 14:30:15;"
              "ann|WS1|VX100|Del|m|why|2024-03-05 14:30:15");
    EXPECT_TRUE(host_.boxes.empty());

    sqliteExec(db_, "DROP TABLE xxAPLOG");
    WriteAPLog("VX100", "Save", "m");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(WriteAPLog)"), std::string::npos);
}

TEST_F(ActivityLogTest, GetCodeDscpFindsTheCodeOrLeavesTheOutValue) {
    sqliteExec(db_,
               "INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PAY', 'C''1', '現金'), "
               "('PAY', 'N', NULL)");
    std::string dscp = "old";
    EXPECT_TRUE(getCodeDscp("PAY", "C'1", dscp));
    EXPECT_EQ(dscp, "現金");
    EXPECT_EQ(gSQL, "Select *  from xxCODE  WHERE CodeType = 'PAY'   AND Code = 'C''1'");
    EXPECT_TRUE(getCodeDscp("PAY", "N", dscp));
    EXPECT_EQ(dscp, "");
    dscp = "old";
    EXPECT_FALSE(getCodeDscp("PAY", "none", dscp));
    EXPECT_EQ(dscp, "old");
    EXPECT_TRUE(host_.boxes.empty());

    sqliteExec(db_, "DROP TABLE xxCODE");
    EXPECT_FALSE(getCodeDscp("PAY", "C", dscp));
    EXPECT_EQ(dscp, "old");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(getCodeDscp)"), std::string::npos);
}

TEST_F(ActivityLogTest, FieldDscpGivesTextAndReportsNull) {
    EXPECT_EQ(FieldDscp(Variant(12.5)), "12.5");
    EXPECT_EQ(FieldDscp(Variant("牛肉")), "牛肉");
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(FieldDscp(Variant::Null()), "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(basADODB_FieldDscp)"), std::string::npos);
}

}  // namespace
}  // namespace tv
