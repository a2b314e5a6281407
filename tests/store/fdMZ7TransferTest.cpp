#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/AdoTestSupport.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "store/StoreDayFixture.h"
#include "store/fdMZ7.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::DayTable;
using test::kDay;
using test::killReload;
using test::kStoredDay;
using test::kTables;
using test::longSlipsBackup;
using test::readFile;
using test::sqliteExec;
using test::sqliteScalar;
using test::writeFile;

// A one-store demo database on gConn with closed days 2024/03/01 to 03/03, and an empty central
// database on central_.
class TransferTest : public test::RuntimeTest {
  protected:
    TransferTest() : store_(temp_ / "MZ7.MDB"), central_(temp_ / "central.db") {
        test::buildDayStore(store_);
        createCentralDatabase(central_);
        EXPECT_TRUE(ConnectMDB(store_.string(), gConn));
        EXPECT_TRUE(ConnectMDB(central_.string(), centralConn_));
        SetDBType();
        gStoreID = "001";
    }
    ~TransferTest() override {
        gConn = Connection();
        centralConn_ = Connection();
    }

    std::string central(const std::string& sql) const { return sqliteScalar(central_, sql); }
    std::string store(const std::string& sql) const { return sqliteScalar(store_, sql); }
    std::string rows(const std::string& table) const {
        return central("SELECT count(*) FROM " + table);
    }
    bool reload(const std::filesystem::path& file, DayLoad dayLoad = DayLoad::Append) {
        ReloadOptions options;
        options.dayLoad = dayLoad;
        return LoadCSVtables(file.string(), centralConn_, options);
    }

    std::filesystem::path store_;
    std::filesystem::path central_;
    Connection centralConn_;
};

// The columns a table shares with the backup: all but the row number and the edit stamps.
std::string columnsOf(const std::filesystem::path& db, const std::string& table) {
    return sqliteScalar(db, "SELECT group_concat(name, ',') FROM pragma_table_info('" + table +
                                "') WHERE name NOT IN ('RNo', 'EditInfo', 'EditTime')");
}

// A query on the central database with the store database attached as "s".
std::string scalarBetween(const std::filesystem::path& central, const std::filesystem::path& store,
                          const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(central.c_str(), &db);
    sqlite3_exec(db, ("ATTACH '" + store.string() + "' AS s").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    else
        out = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

TEST_F(TransferTest, AStoreDayComesBackInTheCentralDatabaseValueForValue) {
    sqliteExec(store_,
               "INSERT INTO M_SLIP (StoreID, SlipDate, SlipType, SlipNo, SlipItem, SlipCode, "
               "Amt, UserID, UPdUserID, Remark, FileDate, UpdDate) VALUES "
               "('001', '2024-03-02 00:00:00', '2', 'S9', 1, '07', -12.35, 'it''s', 'u2', "
               "'少辣, 加蛋', '2024-03-02 21:15:07', NULL), "
               "('001', '2024-03-02 00:00:00', '2', 'S9', 2, '1.5', 0.5, '-3', 'u2', "
               "'line one' || char(13, 10) || 'line, two ''quoted''', "
               "'2024-03-02 23:59:59', '2024-03-03 00:00:01')");
    const auto file = temp_ / "day.csv";
    ASSERT_TRUE(DailTXNbackup(kDay, file.string()));
    ASSERT_TRUE(reload(file));
    EXPECT_TRUE(host_.boxes.empty());
    for (const DayTable& t : kTables) {
        const std::string columns = columnsOf(central_, t.table);
        const std::string storeRows = std::string("SELECT ") + columns + " FROM s." + t.table +
                                      " WHERE " + t.dayColumn + " = '" + kStoredDay + "'";
        const std::string centralRows = std::string("SELECT ") + columns + " FROM " + t.table;
        const std::string differ = "SELECT count(*) FROM (" + storeRows + " EXCEPT " + centralRows +
                                   " UNION ALL SELECT * FROM (" + centralRows + " EXCEPT " +
                                   storeRows + "))";
        EXPECT_NE(rows(t.table), "0") << t.table;
        EXPECT_EQ(store(std::string("SELECT count(*) FROM ") + t.table + " WHERE " + t.dayColumn +
                        " = '" + kStoredDay + "'"),
                  rows(t.table))
            << t.table;
        EXPECT_EQ(scalarBetween(central_, store_, differ), "0") << t.table;
    }
}

// The tag lines of a backup file, in order.
std::vector<std::string> tags(const std::filesystem::path& file) {
    std::vector<std::string> found;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("TABLECSV")) found.push_back(line.substr(9, line.find('\r') - 9));
    return found;
}

const std::vector<std::string> kAllSections = {"M_CHECK", "OCHECK", "ORDERH",   "ORDERI",
                                               "INVOICE", "MATRPT", "MATORDER", "M_SLIP"};

TEST_F(TransferTest, TheBackupAppendsOneSectionPerTableWithRows) {
    const auto file = temp_ / "day.csv";
    writeFile(file, "kept\r\n");
    ASSERT_TRUE(DailTXNbackup(kDay, file.string()));
    ASSERT_TRUE(DailTXNbackup(kDay, file.string()));
    std::vector<std::string> twice = kAllSections;
    twice.insert(twice.end(), kAllSections.begin(), kAllSections.end());
    EXPECT_EQ(tags(file), twice);
    EXPECT_TRUE(readFile(file).starts_with("kept\r\nTABLECSV_M_CHECK\r\nStoreID,OPDate,UserID,"));

    // A day without stock counts, material orders or slips writes the first five only.
    for (const char* table :
         {"MATRPT WHERE SCDate", "MATORDER WHERE OrderDate", "M_SLIP WHERE SlipDate"})
        sqliteExec(store_, std::string("DELETE FROM ") + table + " = '" + kStoredDay + "'");
    const auto five = temp_ / "five.csv";
    ASSERT_TRUE(DailTXNbackup(kDay, five.string()));
    EXPECT_EQ(tags(five), std::vector<std::string>(kAllSections.begin(), kAllSections.begin() + 5));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(TransferTest, NoDayCloseOrNoDateWritesNothing) {
    sqliteExec(store_,
               "INSERT INTO M_SLIP (StoreID, SlipDate, SlipNo) VALUES "
               "('001', '2024-02-01 00:00:00', 'S1')");
    const auto file = temp_ / "day.csv";
    for (const char* day : {"2024/02/01", "2024/02/30", "no day"}) {
        EXPECT_FALSE(DailTXNbackup(day, file.string())) << day;
        EXPECT_FALSE(std::filesystem::exists(file)) << day;
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(TransferTest, AnApostropheInTheStoreIdentifierIsDoubled) {
    gStoreID = "O'K";
    const auto file = temp_ / "day.csv";
    ASSERT_TRUE(DailTXNbackup(kDay, file.string()));
    EXPECT_NE(readFile(file).find("\r\n'O''K','2024/03/02','U02',"), std::string::npos);
}

TEST_F(TransferTest, OnlyUnquotedValuesBecomeDatesAndEmptyOnesNull) {
    const auto file = temp_ / "slips.csv";
    writeFile(
        file,
        "TABLECSV:M_CHECK\r\n"
        "TABLECSV:M_SLIP\r\n"
        "\"StoreID\",'SlipDate',SlipCode,UserID,UPdUserID,Remark,Amt,FileDate,UpdDate,SlipNo\r\n"
        "'001',2024/03/05,1.5,-3,,'2024/03/05',-7.25,2024/03/05 10:11:12,2024-03-06,+1e3\r\n");
    ASSERT_TRUE(reload(file));
    EXPECT_EQ(central("SELECT quote(SlipDate) || quote(SlipCode) || quote(UserID) || "
                      "quote(UPdUserID) || quote(Remark) || quote(Amt) || quote(FileDate) || "
                      "quote(UpdDate) || quote(SlipNo) FROM M_SLIP"),
              "'2024-03-05 00:00:00''1.5''-3'NULL'2024/03/05'-7.25'2024-03-05 10:11:12'"
              "'2024-03-06 00:00:00''1000.0'");
    EXPECT_EQ(rows("M_CHECK"), "0");
    EXPECT_TRUE(host_.boxes.empty());

    // A file that ends on a section line or a header loads nothing and succeeds.
    for (const char* text : {"TABLECSV_M_SLIP\r\n", "TABLECSV_M_SLIP\r\nStoreID,SlipNo\r\n"}) {
        writeFile(file, text);
        EXPECT_TRUE(reload(file)) << text;
    }
    EXPECT_EQ(rows("M_SLIP"), "1");
    EXPECT_TRUE(host_.boxes.empty());
}

// Each value is stored as its literal in the statement would store it, into a text column and
// into number columns alike: integers, decimals, long digit strings, texts, Null, dates.
TEST_F(TransferTest, ValuesAreStoredAsTheirLiteralsSay) {
    struct Case {
        const char* value;
        const char* stored;  // quote() of SlipNo, Amt, SlipItem
    };
    const Case cases[] = {
        {"007", "'7'|7|7"},
        {"-0", "'0'|0|0"},
        {"+12", "'12'|12|12"},
        {"12.50", "'12.5'|12.5|12.5"},
        {"-0.1", "'-0.1'|-0.1|-0.1"},
        {"2.675", "'2.675'|2.675|2.675"},
        {"123456789012345", "'123456789012345'|123456789012345|123456789012345"},
        {"3.14159265358979", "'3.14159265358979'|3.14159265358979|3.14159265358979"},
        {"1234567890123456789", "'1234567890123456789'|1234567890123456789|1234567890123456789"},
        {"99999999999999999999", "'1.0e+20'|1.0e+20|1.0e+20"},
        {"0.30000000000000004", "'0.3'|3.00000000000000044408e-01|3.00000000000000044408e-01"},
        {"1.", "'1.0'|1|1"},
        {"'0.10'", "'0.10'|0.1|0.1"},
        {"'it''s'", "'it''s'|'it''s'|'it''s'"},
        {"NULL", "NULL|NULL|NULL"},
        {"2024/03/05 10:11:12",
         "'2024-03-05 10:11:12'|'2024-03-05 10:11:12'|'2024-03-05 10:11:12'"},
        {"2024-2-29", "'2024-02-29 00:00:00'|'2024-02-29 00:00:00'|'2024-02-29 00:00:00'"},
        {"7:05:09", "'1899-12-30 07:05:09'|'1899-12-30 07:05:09'|'1899-12-30 07:05:09'"},
    };
    std::string text = "TABLECSV_M_SLIP\r\nStoreID,SlipNo,Amt,SlipItem\r\n";
    std::string expected;
    for (const Case& c : cases) {
        text += "'001'," + std::string(c.value) + "," + c.value + "," + c.value + "\r\n";
        expected += std::string(c.value) + " " + c.stored + "\n";
    }
    const auto file = temp_ / "values.csv";
    writeFile(file, text);
    ASSERT_TRUE(reload(file));
    std::string stored;
    std::istringstream rows(
        central("SELECT group_concat(quote(SlipNo) || '|' || quote(Amt) || '|' || quote(SlipItem), "
                "char(10)) FROM M_SLIP"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string row;
        std::getline(rows, row);
        stored += std::string(cases[i].value) + " " + row + "\n";
    }
    EXPECT_EQ(stored, expected);
}

TEST_F(TransferTest, AFailingSectionIsRolledBackAndTheOnesBeforeItStay) {
    const auto file = temp_ / "bad.csv";
    writeFile(file,
              "TABLECSV_MATORDER\r\nStoreID,OrderDate,OrderNo\r\n'001',2024/03/05,'P1'\r\n"
              "TABLECSV_M_SLIP\r\nStoreID,SlipDate,SlipNo\r\n'001',2024/03/05,'S1'\r\n"
              "'001',2024/03/05,'S2','one too many'\r\n"
              "TABLECSV_MATRPT\r\nStoreID,SCDate\r\n'001',2024/03/05\r\n");
    EXPECT_FALSE(reload(file));
    EXPECT_EQ(rows("MATORDER"), "1");
    EXPECT_EQ(rows("M_SLIP"), "0");
    EXPECT_EQ(rows("MATRPT"), "0");
    ASSERT_EQ(host_.boxes.size(), 1u);
    const std::string& report = host_.boxes[0].prompt;
    EXPECT_NE(report.find("(LoadCSVtables)"), std::string::npos) << report;
    EXPECT_NE(report.find("section M_SLIP rolled back; loaded before: MATORDER"), std::string::npos)
        << report;
}

TEST_F(TransferTest, OnlyNamesAndLiteralsReachTheStatements) {
    const auto file = temp_ / "evil.csv";
    const char* sections[] = {
        "TABLECSV_M_SLIP\r\nStoreID,SlipNo\r\n'001',(SELECT 'x')\r\n",
        "TABLECSV_M_SLIP\r\nStoreID,SlipNo\r\n'001',1 --\r\n",
        "TABLECSV_M_SLIP\r\nStoreID,SlipNo) SELECT 1,2 --\r\n'001','S1'\r\n",
        "TABLECSV_M_SLIP; DROP TABLE M_CHECK\r\nStoreID\r\n'001'\r\n",
    };
    for (const char* text : sections) {
        writeFile(file, text);
        EXPECT_FALSE(reload(file)) << text;
    }
    EXPECT_EQ(rows("M_SLIP"), "0");
    EXPECT_EQ(rows("M_CHECK"), "0");
    EXPECT_EQ(host_.boxes.size(), std::size(sections));
}

TEST_F(TransferTest, AValueLineBeforeAnySectionEndsTheRun) {
    const auto file = temp_ / "headless.csv";
    writeFile(file,
              "'001',2024/03/05\r\nTABLECSV_M_SLIP\r\nStoreID,SlipDate\r\n'001',2024/03/05\r\n");
    EXPECT_FALSE(reload(file));
    EXPECT_EQ(rows("M_SLIP"), "0");
    EXPECT_EQ(host_.boxes.size(), 1u);
}

TEST_F(TransferTest, ASecondLoadOfAStoreDayIsRefusedOrReplaces) {
    const auto file = temp_ / "day.csv";
    ASSERT_TRUE(DailTXNbackup(kDay, file.string()));
    ASSERT_TRUE(reload(file, DayLoad::Refuse));
    const std::string lines = rows("ORDERI");

    EXPECT_FALSE(reload(file, DayLoad::Refuse));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("M_CHECK holds store 001 day 2024/03/02 already"),
              std::string::npos)
        << host_.boxes[0].prompt;
    EXPECT_EQ(rows("M_CHECK"), "1");

    sqliteExec(central_, "UPDATE ORDERI SET Remark = 'stale'");
    EXPECT_TRUE(reload(file, DayLoad::Replace));
    EXPECT_EQ(rows("M_CHECK"), "1");
    EXPECT_EQ(rows("ORDERI"), lines);
    EXPECT_EQ(central("SELECT count(*) FROM ORDERI WHERE Remark = 'stale'"), "0");

    // Another store's day stands beside it.
    gStoreID = "002";
    const auto other = temp_ / "other.csv";
    ASSERT_TRUE(DailTXNbackup(kDay, other.string()));
    EXPECT_TRUE(reload(other, DayLoad::Refuse));
    EXPECT_EQ(rows("M_CHECK"), "2");
}

TEST_F(TransferTest, ClearingRemovesTheDayFromEveryTableOrNothing) {
    const auto dayRows = [&](const std::string& day) {
        std::string counts;
        for (const DayTable& t : kTables)
            counts += store(std::string("SELECT count(*) FROM ") + t.table + " WHERE " +
                            t.dayColumn + " = '" + day + "'") +
                      " ";
        return counts;
    };
    const std::string otherDay = dayRows("2024-03-01 00:00:00");
    EXPECT_FALSE(ClearTxnData("no day"));
    EXPECT_TRUE(ClearTxnData("2024/02/01"));
    EXPECT_TRUE(host_.boxes.empty());

    // MATRPT is cleared seventh: its failure takes back the six deletes before it.
    sqliteExec(store_, "ALTER TABLE MATRPT RENAME TO MATRPT_GONE");
    EXPECT_FALSE(ClearTxnData(kDay));
    EXPECT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(store("SELECT count(*) FROM M_CHECK WHERE OPDate = '2024-03-02 00:00:00'"), "0");
    sqliteExec(store_, "ALTER TABLE MATRPT_GONE RENAME TO MATRPT");

    EXPECT_TRUE(ClearTxnData(kDay));
    EXPECT_EQ(dayRows(kStoredDay), "0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(dayRows("2024-03-01 00:00:00"), otherDay);
}

// The reload killed in the middle of a section leaves the sections before it and nothing of
// the one it was in.
TEST_F(TransferTest, AReloadKilledMidwayLeavesNoPartialSection) {
    const auto file = temp_ / "big.csv";
    writeFile(file, longSlipsBackup());
    const auto crashed = temp_ / "crashed.db";
    createCentralDatabase(crashed);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Connection conn;
        ReloadOptions options;
        options.progress = [&](const std::string&, int64_t) { (void)!write(ready[1], "x", 1); };
        if (ConnectMDB(crashed.string(), conn)) LoadCSVtables(file.string(), conn, options);
        _exit(0);
    }
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    usleep(50000);
    const int status = killReload(child, ready);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the reload ended before it was killed";
    EXPECT_EQ(sqliteScalar(crashed, "SELECT count(*) FROM MATORDER"), "1");
    EXPECT_EQ(sqliteScalar(crashed, "SELECT count(*) FROM M_SLIP"), "0");
}

}  // namespace
}  // namespace tv
