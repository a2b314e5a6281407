#include "data/basDump.h"

#include <gtest/gtest.h>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "data/basADODB.h"
#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "runtime/VbString.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::readFile;
using test::sqliteExec;
using test::sqliteScalar;
using test::writeFile;

constexpr const char* kTable =
    " (RNo INTEGER PRIMARY KEY, Name VARCHAR(40), Qty LONG, Price DOUBLE, At DATETIME)";

// Rows with Nulls, times, apostrophes, commas, line breaks and Chinese text.
class TableFilesTest : public test::RuntimeTest {
  protected:
    TableFilesTest() : db_(temp_ / "MZ7.MDB") {
        createStoreDatabase(db_);
        sqliteExec(db_, std::string("CREATE TABLE T") + kTable);
        sqliteExec(db_, std::string("CREATE TABLE T2") + kTable);
        sqliteExec(db_,
                   "INSERT INTO T VALUES "
                   "(1, 'O''Neil', 3, 12.5, '2005-01-31 13:05:00'), "
                   "(2, '牛肉麵, 大碗', NULL, NULL, NULL), "
                   "(3, 'line one' || char(13, 10) || 'line two', -2, 0.25, "
                   "'2024-12-31 23:59:59'), "
                   "(4, 'a,''b'',c', 0, 1e6, '2005-02-01 00:00:00')");
        EXPECT_TRUE(ConnectMDB(db_.string(), gConn));
        SetDBType();
    }
    ~TableFilesTest() override { gConn = Connection(); }

    std::string rows(const std::string& table) const {
        return sqliteScalar(db_,
                            "SELECT group_concat(ifnull(Name, 'null') || '|' || "
                            "ifnull(Qty, 'null') || '|' || ifnull(Price, 'null') || '|' || "
                            "ifnull(At, 'null'), ';') FROM (SELECT * FROM " +
                                table + " ORDER BY RNo)");
    }

    Recordset open(const std::string& sql) { return gConn.Execute(sql); }

    std::string path(const char* name) const { return (temp_ / name).string(); }

    std::filesystem::path db_;
};

TEST_F(TableFilesTest, AnExportImportsBackAsTheSameRows) {
    Recordset rs = open("SELECT * FROM T ORDER BY RNo");
    ASSERT_TRUE(SaveRST2CSV(rs, path("T.CSV")));
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(fromCp950(readFile(temp_ / "T.CSV")),
              "Name,Qty,Price,At\r\n"
              "'O''Neil',3,12.5,'2005/01/31 13:05:00'\r\n"
              "'牛肉麵, 大碗',0,0,NULL\r\n"
              "'line one\r\nline two',-2,0.25,'2024/12/31 23:59:59'\r\n"
              "'a,''b'',c',0,1000000,'2005/02/01 00:00:00'\r\n");
    EXPECT_NE(readFile(temp_ / "T.CSV").find(toCp950("牛肉麵")), std::string::npos);

    int64_t count = -1;
    ASSERT_TRUE(LoadTextToDB(path("T.CSV"), "T2", Variant(), count));
    EXPECT_EQ(count, 4);
    // A Null number is written as 0 in this format; Null dates come back Null.
    EXPECT_EQ(rows("T2"), Replace(rows("T"), "null|null|null", "0|0.0|null"));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(TableFilesTest, AppendingAddsAHeaderAndRowsAfterTheOldContent) {
    writeFile(temp_ / "T.CSV", "old\r\n");
    Recordset rs = open("SELECT Name, RNo FROM T WHERE RNo = 1");
    ASSERT_TRUE(SaveRST2CSV(rs, path("T.CSV"), true));
    EXPECT_EQ(readFile(temp_ / "T.CSV"), "old\r\nName,RNo\r\n'O''Neil',1\r\n");
}

TEST_F(TableFilesTest, AnEmptyRecordsetLeavesTheFileAlone) {
    writeFile(temp_ / "T.CSV", "keep");
    Recordset rs = open("SELECT * FROM T WHERE RNo = 0");
    EXPECT_FALSE(SaveRST2CSV(rs, path("T.CSV")));
    EXPECT_EQ(readFile(temp_ / "T.CSV"), "keep");
    EXPECT_FALSE(std::filesystem::exists(temp_ / "none.CSV"));
    Recordset empty = open("SELECT * FROM T WHERE RNo = 0");
    EXPECT_FALSE(SaveRST2CSV(empty, path("none.CSV")));
    EXPECT_FALSE(std::filesystem::exists(temp_ / "none.CSV"));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(TableFilesTest, TextIsTrimmedAndNullTextIsEmpty) {
    sqliteExec(db_, "INSERT INTO T (RNo, Name) VALUES (5, ' O''Neil '), (6, NULL)");
    Recordset rs = open("SELECT Name FROM T WHERE RNo >= 5 ORDER BY RNo");
    ASSERT_TRUE(SaveRST2CSV(rs, path("T.CSV")));
    EXPECT_EQ(readFile(temp_ / "T.CSV"), "Name\r\n'O''Neil'\r\n''\r\n");
}

// The store's date columns are adDate (7) under Jet: written in their default text form.
TEST_F(TableFilesTest, TheDumpWritesEveryColumnAndNullsAsNothing) {
    sqliteExec(db_, "CREATE TABLE N (Code VARCHAR(5), At DATETIME)");
    sqliteExec(db_, "INSERT INTO N VALUES (NULL, '2005-01-31 13:05:00'), ('牛', NULL)");
    double elapsed = -1;
    ASSERT_TRUE(DumpTable(gConn, "N", path("N.TXT"), &elapsed));
    EXPECT_EQ(elapsed, 0);  // the fixed clock
    EXPECT_EQ(gSQL, "SELECT * FROM N");
    EXPECT_EQ(fromCp950(readFile(temp_ / "N.TXT")), "\t2005/1/31 13:05:00\r\n牛\t\r\n");

    // Over ODBC the column is a date-time stamp (135), written in the fixed form.
    Connection odbc;
    odbc.Open(test::odbcConnectionString(db_));
    ASSERT_TRUE(DumpTable(odbc, "N", path("N.TXT")));
    EXPECT_EQ(fromCp950(readFile(temp_ / "N.TXT")), "\t2005/01/31 13:05:00\r\n牛\t\r\n");

    ASSERT_TRUE(DumpTable(gConn, "T", path("T.TXT")));
    const std::string dump = fromCp950(readFile(temp_ / "T.TXT"));
    EXPECT_EQ(dump.substr(0, dump.find("\r\n")), "1\tO'Neil\t3\t12.5\t2005/1/31 13:05:00");
    EXPECT_TRUE(host_.boxes.empty());

    EXPECT_FALSE(DumpTable(gConn, "NOTABLE", path("X.TXT")));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(DumpTable)"), std::string::npos);
}

TEST_F(TableFilesTest, OlderFilesAndHeaderOnlyFilesAreRead) {
    writeFile(temp_ / "H.CSV", "Name,Qty\r\n");
    int64_t count = -1;
    EXPECT_TRUE(LoadTextToDB(path("H.CSV"), "T2", Variant(), count));
    EXPECT_EQ(count, 0);

    writeFile(temp_ / "OLD.CSV", toCp950("\"Name\",'At',Qty\r\n'雞腿',#2005/01/31#,\r\n"));
    EXPECT_TRUE(LoadTextToDB(path("OLD.CSV"), "T2", Variant(), count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(gSQL, "INSERT INTO T2 ( Name,At,Qty )  Values ( '雞腿','2005/01/31',NULL ) ");
    EXPECT_EQ(rows("T2"), "雞腿|null|null|2005-01-31 00:00:00");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(TableFilesTest, AFailingLineEndsTheImportAndKeepsTheLinesBefore) {
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"too many values", "'b',2,3"},
        {"statement text in a value", "'b'); DELETE FROM T; --,1"},
        {"an expression", "'b' || 'c',1"},
    };
    for (const auto& c : cases) {
        sqliteExec(db_, "DELETE FROM T2");
        host_.boxes.clear();
        writeFile(temp_ / "BAD.CSV",
                  std::string("Name,Qty\r\n'a',1\r\n") + c.line + "\r\n'c',3\r\n");
        int64_t count = -1;
        EXPECT_FALSE(LoadTextToDB(path("BAD.CSV"), "T2", Variant(), count)) << c.name;
        EXPECT_EQ(count, -1) << c.name;
        EXPECT_EQ(rows("T2"), "a|1|null|null") << c.name;
        EXPECT_EQ(sqliteScalar(db_, "SELECT count(*) FROM T"), "4") << c.name;
        ASSERT_EQ(host_.boxes.size(), 1u) << c.name;
        EXPECT_NE(host_.boxes[0].prompt.find("(LoadTextToDB)"), std::string::npos) << c.name;
    }
    int64_t count = 0;
    EXPECT_FALSE(LoadTextToDB(path("MISSING.CSV"), "T2", Variant(), count));
}

}  // namespace
}  // namespace tv
