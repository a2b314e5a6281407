#include "data/basADODB.h"

#include <gtest/gtest.h>

#include "data/AdoTestSupport.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::sqliteExec;
using test::sqliteScalar;

// A store database from the store schema, open on gConn with the Jet dialect.
class BasAdodbTest : public test::RuntimeTest {
  protected:
    BasAdodbTest() : db_(temp_ / "MZ7.MDB") {
        createStoreDatabase(db_);
        EXPECT_TRUE(ConnectMDB(db_.string(), gConn));
        SetDBType();
    }
    ~BasAdodbTest() override { gConn = Connection(); }

    std::string scalar(const std::string& sql) const { return sqliteScalar(db_, sql); }
    void exec(const std::string& sql) const { sqliteExec(db_, sql); }

    // The tags of the error boxes shown so far.
    std::vector<std::string> reportedTags() const {
        std::vector<std::string> tags;
        for (const auto& box : host_.boxes) {
            const size_t open = box.prompt.find("處理程序: (");
            if (open == std::string::npos) continue;
            const size_t start = open + std::string("處理程序: (").size();
            tags.push_back(box.prompt.substr(start, box.prompt.find(")\r\n", start) - start));
        }
        return tags;
    }

    std::filesystem::path db_;
};

using Tags = std::vector<std::string>;

// ---- Connections and dialects ----

TEST_F(BasAdodbTest, ConnectMdbOpensTheJetFileWithTheJetDialect) {
    EXPECT_EQ(gConn.State(), ado::adStateOpen);
    EXPECT_EQ(gConn.Provider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(gConn.ConnectionTimeout(), 3);
    EXPECT_EQ(gConn.CommandTimeout(), 0);
    EXPECT_EQ(gNowSQL, "now()");
    EXPECT_EQ(gDateQuote, "#");
    EXPECT_EQ(gLikeChar, "%");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(BasAdodbTest, AFailedConnectLeavesANewUnopenedObjectAndReports) {
    Connection old = gConn;
    EXPECT_FALSE(ConnectMDB((temp_ / "missing.mdb").string(), gConn));
    EXPECT_EQ(reportedTags(), Tags{"ConnectMDB"});
    EXPECT_FALSE(gConn.sameObject(old));
    EXPECT_EQ(gConn.State(), ado::adStateClosed);
    EXPECT_EQ(old.State(), ado::adStateOpen);
}

TEST_F(BasAdodbTest, ConnectAdbAndConnectAdoTimeoutsAndReporters) {
    gErrFile = (temp_ / "T.ERR").string();
    const std::string good = test::jetConnectionString(db_);
    const std::string bad = test::jetConnectionString(temp_ / "none.mdb");

    gConn = Connection();
    EXPECT_TRUE(ConnectADB(good));
    EXPECT_EQ(gConn.State(), ado::adStateOpen);
    EXPECT_EQ(gConn.ConnectionTimeout(), 7);

    Connection other;
    EXPECT_TRUE(ConnectADO(good, other));
    EXPECT_EQ(other.ConnectionTimeout(), 10);
    EXPECT_EQ(other.CommandTimeout(), 0);
    EXPECT_FALSE(gConn.sameObject(other));

    // ConnectADO only logs: the caller tells the user.
    EXPECT_FALSE(ConnectADO(bad, other));
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_NE(test::readFile(gErrFile).find("(ConnectADO)"), std::string::npos);
    EXPECT_FALSE(ConnectADB(bad));
    EXPECT_EQ(reportedTags(), Tags{"ConnectADB"});
}

TEST_F(BasAdodbTest, ConnectSqlAsksWithServerAndDatabaseInTheTagAndRestoresThePointer) {
    const std::string driver = odbcDriverFor("SQLOLEDB");
    setOdbcDriverFor("SQLOLEDB", "Torvane No Such Driver");
    Connection conn;
    const bool opened = ConnectSQL("srv1", "db1", "sa", "pw", conn);
    setOdbcDriverFor("SQLOLEDB", driver);
    EXPECT_FALSE(opened);
    EXPECT_EQ(reportedTags(), Tags{"ConnectSQLsrv1-db1"});
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].style & mb::ButtonsMask, mb::YesNo);
    EXPECT_EQ(host_.mousePointer(), MousePointer::Default);
    EXPECT_EQ(conn.State(), ado::adStateClosed);
    EXPECT_EQ(conn.Provider(), "SQLOLEDB");
    EXPECT_EQ(conn.Properties()["Initial Catalog"].Value.text(), "db1");
}

TEST_F(BasAdodbTest, SetDbTypeChoosesByTheUpperCasedProviderPrefix) {
    const struct {
        const char* provider;
        const char* nowSql;
        const char* dateQuote;
        const char* dbName;
    } cases[] = {
        {"sqloledb.1", "getDate()", "'", "srv-shop"},
        {"MSDAORA.1", "SYSDATE", "TO_DATE", "before"},
        {"MSDASQL", "now()", "'", "before"},
        {"Microsoft.ACE.OLEDB.12.0", "now()", "#", "before"},
        {"Other", "unchanged", "unchanged", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        gNowSQL = gDateQuote = gLikeChar = "unchanged";
        gDBName = "before";
        gConn = Connection();
        gConn.Provider(c.provider);
        gConn.Properties().set("Data Source", "srv");
        gConn.Properties().set("Initial Catalog", "shop");
        SetDBType();
        EXPECT_EQ(gNowSQL, c.nowSql);
        EXPECT_EQ(gDateQuote, c.dateQuote);
        EXPECT_EQ(gLikeChar, std::string(c.nowSql) == "unchanged" ? "unchanged" : "%");
        EXPECT_EQ(gDBName, c.dbName);
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(BasAdodbTest, ServerDateByProvider) {
    setNow(VbDate::fromParts(2024, 3, 5, 14, 30, 15));
    const Variant jet = GetDBServerDate();
    ASSERT_EQ(jet.kind(), Variant::Kind::Date);
    EXPECT_EQ(jet.toDate(), VbDate::fromParts(2024, 3, 5, 14, 30, 15));

    // ODBC: the workstation's clock, without asking the (here unopened) connection.
    gConn = Connection();
    gConn.Provider("MSDASQL");
    EXPECT_EQ(GetDBServerDate(), Variant(VbDate::fromParts(2024, 3, 5, 14, 30, 15)));
    gConn.Provider("Other");
    EXPECT_TRUE(GetDBServerDate().isNull());
    // A server that cannot be asked: reported, Null.
    gConn.Provider("SQLOLEDB");
    EXPECT_TRUE(GetDBServerDate().isNull());
    EXPECT_EQ(reportedTags(), Tags{"GetDBServerDate"});
}

// ---- Parameter store ----

TEST_F(BasAdodbTest, GetParamValueReadsRowsAndLeavesTheTargetWithoutOne) {
    exec(
        "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/3/5'), "
        "('Empty', ''), ('NullValue', NULL)");
    const struct {
        const char* key;
        bool result;
        const char* value;
    } cases[] = {
        {"OPDATE", true, "2024/3/5"},
        {"opdate", true, "2024/3/5"},  // the database compares keys
                                       // without case
        {"Empty", false, ""},
        {"NullValue", false, ""},
        {"Missing", false, "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string text = "untouched";
        Variant value("untouched");
        EXPECT_EQ(getParamValue(c.key, text), c.result);
        EXPECT_EQ(getParamValue(c.key, value), c.result);
        EXPECT_EQ(text, c.value);
        EXPECT_EQ(value, Variant(c.value));
        EXPECT_EQ(ParamValue(c.key), std::string(c.value) == "untouched" ? "" : c.value);
    }
    EXPECT_EQ(gSQL, "Select *  from xxPARAM WHERE ParamID = 'Missing'");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(BasAdodbTest, SetParamValueInsertsThenUpdates) {
    setNow(VbDate::fromParts(2024, 3, 5, 8, 0, 0));
    EXPECT_TRUE(SetParamValue("LogoFile", "  O'Neil.bmp "));
    EXPECT_EQ(scalar("SELECT ParamValue || '|' || FileDate || '|' || ifnull(UpdDate, 'none') "
                     "FROM xxPARAM"),
              "O'Neil.bmp|2024-03-05 08:00:00|none");

    setNow(VbDate::fromParts(2024, 3, 6, 9, 15, 0));
    EXPECT_TRUE(SetParamValue("logofile", "b.bmp"));
    EXPECT_EQ(scalar("SELECT count(*) || '|' || ParamID || '|' || ParamValue || '|' || FileDate "
                     "|| '|' || UpdDate FROM xxPARAM"),
              "1|LogoFile|b.bmp|2024-03-05 08:00:00|2024-03-06 09:15:00");
    EXPECT_EQ(ParamValue("LogoFile"), "b.bmp");
}

TEST_F(BasAdodbTest, AFailedUpdateDoesNotFallBackToAnInsert) {
    gNowSQL = "";  // no dialect set: the update is no statement
    EXPECT_FALSE(SetParamValue("StoreID", "001"));
    EXPECT_EQ(reportedTags(), Tags{"SetParamValue"});
    EXPECT_EQ(gSQL.rfind("Update xxPARAM  Set ParamValue = '001' , UpdDate =  WHERE", 0), 0u);
    EXPECT_EQ(scalar("SELECT count(*) FROM xxPARAM"), "0");
}

TEST_F(BasAdodbTest, WithoutTheParameterTableReadersFailQuietlyOrWithTheirBox) {
    exec("DROP TABLE xxPARAM");
    gErrFile = (temp_ / "T.ERR").string();
    std::string value = "kept";
    EXPECT_FALSE(getParamValue("OPDATE", value));
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_NE(test::readFile(gErrFile).find("(getParamValue)"), std::string::npos);

    EXPECT_EQ(ParamValue("OPDATE"), "");
    EXPECT_FALSE(SetParamValue("OPDATE", "2024/03/05"));
    EXPECT_EQ(reportedTags(), (Tags{"ParamValue", "SetParamValue"}));
}

// ---- Record helpers ----

class RecordHelpersTest : public BasAdodbTest {
  protected:
    RecordHelpersTest() {
        exec(
            "INSERT INTO xxCODE (RNo, CodeType, Code, Dscp) VALUES "
            "(1, 'PayType', '1', '信用卡'), (2, 'PayType', '2', '簽帳消費'), "
            "(3, 'Area', 'A', '一樓'), (4, 'Area', 'O''B', '外帶'), (5, 'Area', ' C', '二樓')");
    }
    std::string codes() const {
        return scalar(
            "SELECT ifnull(group_concat(RNo, ','), '') FROM (SELECT RNo FROM xxCODE "
            "ORDER BY RNo)");
    }
};

TEST_F(RecordHelpersTest, QueriesSayWhetherARowWasFoundAndHandTheRecordsetBack) {
    const struct {
        const char* name;
        std::function<bool(Recordset&)> run;
        const char* firstDscp;  // nullptr: no row
    } cases[] = {
        {"getRst", [](Recordset& rs) { return getRst("SELECT * FROM xxCODE ORDER BY RNo", rs); },
         "信用卡"},
        {"getRst none",
         [](Recordset& rs) { return getRst("SELECT * FROM xxCODE WHERE 1 = 0", rs); }, nullptr},
        {"QryByKey", [](Recordset& rs) { return QryByKey("xxCODE", "RNo", 3, rs); }, "一樓"},
        {"QryByKey none", [](Recordset& rs) { return QryByKey("xxCODE", "RNo", 9, rs); }, nullptr},
        {"QryByKeyText trims",
         [](Recordset& rs) { return QryByKeyText("xxCODE", "Code", "  A ", rs); }, "一樓"},
        {"QryByKeyText quote",
         [](Recordset& rs) { return QryByKeyText("xxCODE", "Code", "O'B", rs); }, "外帶"},
        {"getRec",
         [](Recordset& rs) { return getRec("xxCODE", "CodeType = 'PayType' AND Code = '2'", rs); },
         "簽帳消費"},
        {"getRecByRNo", [](Recordset& rs) { return getRecByRNo("xxCODE", "2", rs); }, "簽帳消費"},
        {"getRecByRNo none", [](Recordset& rs) { return getRecByRNo("xxCODE", 0, rs); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recordset rs;
        EXPECT_EQ(c.run(rs), c.firstDscp != nullptr);
        ASSERT_EQ(rs.State(), ado::adStateOpen);
        if (c.firstDscp) {
            EXPECT_EQ(rs("Dscp").Value().text(), c.firstDscp);
        }
    }
    EXPECT_TRUE(QryByKeyText("xxCODE", "Dscp", "二樓"));
    EXPECT_FALSE(QryByKeyText("xxCODE", "Dscp", "三樓"));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(RecordHelpersTest, QueryFailuresAreReportedUnderTheirNames) {
    Recordset rs;
    EXPECT_FALSE(getRst("SELECT * FROM NoSuchTable", rs));
    EXPECT_FALSE(QryByKey("NoSuchTable", "RNo", 1, rs));
    EXPECT_FALSE(QryByKeyText("NoSuchTable", "Code", "A"));
    EXPECT_FALSE(getRec("xxCODE", "NoSuchColumn = 1", rs));
    EXPECT_FALSE(getRecByRNo("xxCODE", "1 OR 1 = 1", rs));  // a row number must be a number
    EXPECT_EQ(reportedTags(),
              (Tags{"getRst", "QryByKey", "QryByKeyText", "getRec", "getRecByRNo"}));
}

TEST_F(RecordHelpersTest, DeleteByRowNumberCountsTheRowsItDeleted) {
    EXPECT_FALSE(DelByRNo("xxCODE", 0));
    EXPECT_EQ(gSQL, "");  // nothing ran
    EXPECT_FALSE(DelByRNo("xxCODE", 42));
    EXPECT_EQ(gSQL, "DELETE FROM xxCODE WHERE RNo = 42");
    EXPECT_TRUE(DelByRNo("xxCODE", "2"));
    EXPECT_EQ(codes(), "1,3,4,5");
    EXPECT_FALSE(DelByRNo("NoSuchTable", 1));
    EXPECT_EQ(reportedTags(), Tags{"DelByRNo"});
}

TEST_F(RecordHelpersTest, DeleteByKeyQuotesTheValue) {
    EXPECT_TRUE(DelByKey("xxCODE", "Code", " A "));  // trimmed
    EXPECT_EQ(codes(), "1,2,4,5");
    // The value goes in as it is, blanks included; its quote stays inside the literal.
    EXPECT_TRUE(DelByPKey("xxCODE", "Code", "C"));
    EXPECT_EQ(codes(), "1,2,4,5");
    EXPECT_TRUE(DelByPKey("xxCODE", "Code", " C"));
    EXPECT_EQ(codes(), "1,2,4");
    EXPECT_TRUE(DelByPKey("xxCODE", "Code", "O'B"));
    EXPECT_EQ(gSQL, "DELETE FROM xxCODE WHERE Code = 'O''B' ");
    EXPECT_EQ(codes(), "1,2");
    EXPECT_TRUE(DelByPKey("xxCODE", "Code", "x' OR 'a' = 'a"));
    EXPECT_EQ(codes(), "1,2");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(RecordHelpersTest, DeleteTableWithAndWithoutCondition) {
    EXPECT_TRUE(DelTable("xxCODE", "CodeType = 'Area'"));
    EXPECT_EQ(codes(), "1,2");
    EXPECT_TRUE(DelTable("xxCODE", ""));
    EXPECT_EQ(gSQL, "DELETE From xxCODE");
    EXPECT_EQ(codes(), "");
    EXPECT_FALSE(DelTable("NoSuchTable", ""));
    EXPECT_FALSE(DelByKey("NoSuchTable", "Code", "A"));
    EXPECT_FALSE(DelByPKey("NoSuchTable", "Code", "A"));
    EXPECT_EQ(reportedTags(), (Tags{"DelTable", "DelByKey", "DelByPKey"}));
}

TEST_F(RecordHelpersTest, DeletesRunOnAGivenConnection) {
    const auto other = temp_ / "other.mdb";
    createStoreDatabase(other);
    sqliteExec(other, "INSERT INTO xxCODE (CodeType, Code) VALUES ('Area', 'A'), ('Area', 'B')");
    Connection conn;
    ASSERT_TRUE(ConnectADO(test::jetConnectionString(other), conn));
    EXPECT_TRUE(DelByPKey("xxCODE", "Code", "A", conn));
    EXPECT_EQ(sqliteScalar(other, "SELECT group_concat(Code) FROM xxCODE"), "B");
    EXPECT_TRUE(DelTable("xxCODE", "", conn));
    EXPECT_EQ(sqliteScalar(other, "SELECT count(*) FROM xxCODE"), "0");
    EXPECT_EQ(codes(), "1,2,3,4,5");
}

TEST_F(RecordHelpersTest, CountsAndNextRowNumbers) {
    EXPECT_EQ(GetRecCount("SELECT * FROM xxCODE WHERE CodeType = 'Area'"), 3);
    EXPECT_EQ(GetRecCount("SELECT * FROM xxCODE WHERE 1 = 0"), 0);
    EXPECT_EQ(GetNextRNo("xxCODE"), 6);
    EXPECT_EQ(gSQL, "Select Max(RNo) + 1 NewRNo From xxCODE");
    EXPECT_EQ(GetNextRNo("xxNO"), 0);  // empty table: Max is Null
    EXPECT_TRUE(host_.boxes.empty());

    EXPECT_EQ(GetNextRNo("NoSuchTable"), 0);
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(GetRecCount("SELECT * FROM NoSuchTable"), 0);
    EXPECT_EQ(reportedTags(), Tags{"basADODB_GetRecCount"});
}

TEST_F(RecordHelpersTest, ShowAdoErrorsListsTheProviderErrors) {
    ShowADOErrors(gConn);
    EXPECT_TRUE(host_.boxes.empty());

    EXPECT_THROW(gConn.Execute("SELECT * FROM NoSuchTable"), VbError);
    ASSERT_GE(gConn.Errors().Count(), 1);
    const Error& first = gConn.Errors()[0];
    ShowADOErrors(gConn);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].style & mb::IconMask, mb::Critical);
    const std::string& text = host_.boxes[0].prompt;
    EXPECT_EQ(text.rfind("錯誤代號: " + std::to_string(first.Number) +
                             "\r\n   說明: " + first.Description + "\r\n   來源: " + first.Source +
                             "\r\n   SQL State: " + first.SQLState + "\r\n   Native Error: ",
                         0),
              0u);
    const std::string tail =
        "\r\n\r\n\r\n    ADO Error Count: " + std::to_string(gConn.Errors().Count());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
}  // namespace tv
