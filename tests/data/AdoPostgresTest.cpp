// What the PostgreSQL server adds to the ODBC path: its own column types, the updatable
// recordset under the server's row lock, and stored procedures described by the server.

#include <gtest/gtest.h>

#include "data/Ado.h"
#include "data/AdoTestSupport.h"
#include "support/PgCluster.h"

namespace tv::test {
namespace {

class AdoPostgres : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string connection = PgCluster::shared().centralDatabase("ado");
        conn_.Open(connection);
        other_.Open(connection);
    }

    std::string psql(const std::string& sql) const { return PgCluster::shared().psql(sql, "ado"); }

    Connection conn_;
    Connection other_;  // a second workstation
};

TEST_F(AdoPostgres, ServerTypesGiveTheirTypeCodesAndValues) {
    struct Case {
        const char* expression;
        int type;
        Variant value;
    };
    const Case cases[] = {
        {"CAST(7 AS SMALLINT)", ado::adSmallInt, Variant(int64_t{7})},
        {"CAST(-7 AS INTEGER)", ado::adInteger, Variant(int64_t{-7})},
        {"CAST(9000000000 AS BIGINT)", ado::adBigInt, Variant(int64_t{9000000000})},
        {"CAST(12.5 AS NUMERIC(19,4))", ado::adNumeric, Variant(12.5)},
        {"CAST(0.25 AS DOUBLE PRECISION)", ado::adDouble, Variant(0.25)},
        {"CAST('2024-03-05' AS DATE)", ado::adDBDate, Variant(VbDate::fromParts(2024, 3, 5))},
        {"CAST('2024-03-05 14:30:15' AS TIMESTAMP(0))", ado::adDBTimeStamp,
         Variant(VbDate::fromParts(2024, 3, 5, 14, 30, 15))},
        {"CAST('少辣, 加蛋' AS VARCHAR(20))", ado::adVarChar, Variant("少辣, 加蛋")},
        {"CAST('a''b' || chr(10) || 'c' AS TEXT)", ado::adLongVarChar, Variant("a'b\nc")},
        {"CAST(NULL AS TIMESTAMP(0))", ado::adDBTimeStamp, Variant::Null()},
    };
    for (const auto& c : cases) {
        Recordset rs = conn_.Execute(std::string("SELECT ") + c.expression + " AS v");
        EXPECT_EQ(rs("v").Type(), c.type) << c.expression;
        EXPECT_EQ(rs("v").Value(), c.value) << c.expression;
    }
}

TEST_F(AdoPostgres, AnUpdatableRecordsetAddsAndEditsRows) {
    Recordset rs;
    rs.Open("Select * From xxNO Where NoCode = 'SO'   And NoBy = 'A'", conn_, ado::adOpenDynamic,
            ado::adLockPessimistic);
    ASSERT_TRUE(rs.Eof());
    rs.AddNew();
    rs("NoCode") = "SO";
    rs("NoBy") = "A";
    rs("NoNext") = Variant(int64_t{2});
    rs("FileDate") = Variant(VbDate::fromParts(2024, 3, 5, 14, 30, 15));
    rs.Update();
    EXPECT_EQ(rs("NoNext").Value(), Variant(int64_t{2}));
    EXPECT_EQ(rs("StoreID").Value(), Variant(""));  // the column's default, read back
    rs.Close();

    rs.Open("Select * From xxNO Where NoCode = 'SO'", conn_, ado::adOpenDynamic,
            ado::adLockPessimistic);
    ASSERT_FALSE(rs.Eof());
    rs("NoNext") = Variant(rs("NoNext").Value().toLong() + 1);
    rs.Update();
    rs.Close();
    EXPECT_EQ(psql("SELECT NoNext || ' ' || FileDate FROM xxNO"), "3 2024-03-05 14:30:15");
}

TEST_F(AdoPostgres, TheEditedRowIsLockedFromTheFirstAssignmentUntilUpdate) {
    psql("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('SO', 'A', 5)");
    const std::string sql = "Select * From xxNO Where NoCode = 'SO'   And NoBy = 'A'";
    Recordset mine, theirs;
    mine.Open(sql, conn_, ado::adOpenDynamic, ado::adLockPessimistic);
    theirs.Open(sql, other_, ado::adOpenDynamic, ado::adLockPessimistic);

    mine("NoNext") = Variant(int64_t{6});
    // The other workstation is refused at once instead of waiting or reading a stale number.
    const VbError refused = errorOf([&] { theirs("NoNext") = Variant(int64_t{6}); });
    EXPECT_NE(refused.number(), 0);
    EXPECT_NE(refused.description().find("could not obtain lock"), std::string::npos)
        << refused.description();
    mine.Update();

    // Once the lock is gone, the other's first assignment reads the row as it is now.
    theirs("UpdDate") = Variant(VbDate::fromParts(2024, 3, 5, 14, 30, 15));
    theirs("NoNext") = Variant(theirs("NoNext").Value().toLong() + 1);
    theirs.Update();
    EXPECT_EQ(psql("SELECT NoNext FROM xxNO"), "7");
}

TEST_F(AdoPostgres, AFunctionIsDescribedWithItsParametersAfterTheReturnValue) {
    Command cmd;
    cmd.ActiveConnection(conn_);
    cmd.CommandText("getNoNext");
    cmd.CommandType(ado::adCmdStoredProc);
    cmd.Parameters().Refresh();
    ASSERT_EQ(cmd.Parameters().Count(), 5);
    EXPECT_EQ(cmd.Parameters()[0].Direction, ado::adParamReturnValue);
    EXPECT_EQ(cmd.Parameters()[1].Direction, ado::adParamInput);
    EXPECT_EQ(cmd.Parameters()[2].Direction, ado::adParamInput);
    EXPECT_EQ(cmd.Parameters()["@pNoStr"].Direction, ado::adParamOutput);
    EXPECT_EQ(cmd.Parameters()["@pNoNext"].Direction, ado::adParamOutput);

    cmd.Parameters()[1].Value = "SO";
    cmd.Parameters()[2].Value = "雙";
    cmd.Execute();
    EXPECT_EQ(cmd.Parameters()["@pNoStr"].Value, Variant("雙-001"));
    EXPECT_EQ(cmd.Parameters()["@pNoNext"].Value.toLong(), 1);
    cmd.Execute();
    EXPECT_EQ(cmd.Parameters()["@pNoStr"].Value, Variant("雙-002"));
}

}  // namespace
}  // namespace tv::test
