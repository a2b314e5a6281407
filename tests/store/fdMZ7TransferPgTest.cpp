// The store day transfer into a chain's central database on the PostgreSQL server.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "data/AdoTestSupport.h"
#include "data/basADODB.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "store/StoreDayFixture.h"
#include "store/fdMZ7.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::DayTable;
using test::kDay;
using test::kStoredDay;
using test::kTables;
using test::PgCluster;
using test::sqliteExec;
using test::sqliteScalar;

constexpr const char* kDatabase = "central";

// Each value of a row as one comparable text, the same from either database: text as the hex
// of its UTF-8 bytes (so line breaks and commas stay inside), dates in the stored form, numbers
// with four decimals, Null as N.
struct Canonical {
    std::string sqlite;
    std::string postgres;
};

Canonical canonical(const std::string& column, const std::string& declared) {
    const std::string type = declared.substr(0, declared.find('('));
    // SQLite's hex() and printf() make a text of Null too: Null is tested first.
    const auto sqlite = [&](const std::string& value) {
        return "CASE WHEN " + column + " IS NULL THEN 'N' ELSE 'v' || " + value + " END";
    };
    if (type == "DATETIME")
        return {sqlite(column),
                "coalesce('v' || to_char(" + column + ", 'YYYY-MM-DD HH24:MI:SS'), 'N')"};
    if (type == "VARCHAR" || type == "TEXT" || type == "MEMO")
        return {sqlite("hex(" + column + ")"),
                "coalesce('v' || upper(encode(convert_to(" + column + ", 'UTF8'), 'hex')), 'N')"};
    return {sqlite("printf('%.4f', " + column + ")"),
            "coalesce('v' || CAST(CAST(" + column + " AS NUMERIC(30,4)) AS TEXT), 'N')"};
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A one-store demo database with closed days 2024/03/01 to 03/03 on gConn for the backup; the
// central database on the server, reached through its own connection.
class TransferPostgresTest : public test::RuntimeTest {
  protected:
    TransferPostgresTest() : store_(temp_ / "MZ7.MDB"), layout_(temp_ / "layout.db") {
        test::buildDayStore(store_);
        createCentralDatabase(layout_);
        centralString_ = PgCluster::shared().centralDatabase(kDatabase);
        gStoreID = "001";
        connectStore();
    }
    ~TransferPostgresTest() override { gConn = Connection(); }

    void connectStore() {
        EXPECT_TRUE(ConnectMDB(store_.string(), gConn));
        SetDBType();
    }
    // The central server's side: its program's main connection, in its dialect.
    void connectCentral() {
        EXPECT_TRUE(ConnectADB(centralString_));
        SetDBType();
    }

    std::filesystem::path backup(const std::string& name) {
        connectStore();
        const auto file = temp_ / name;
        EXPECT_TRUE(DailTXNbackup(kDay, file.string()));
        return file;
    }
    bool reload(const std::filesystem::path& file, DayLoad dayLoad = DayLoad::Refuse) {
        connectCentral();
        ReloadOptions options;
        options.dayLoad = dayLoad;
        return LoadCSVtables(file.string(), gConn, options);
    }

    std::string central(const std::string& sql) const {
        return PgCluster::shared().psql(sql, kDatabase);
    }
    std::string rows(const std::string& table) const {
        return central("SELECT count(*) FROM " + table);
    }

    // The table's rows on both sides in canonical form: the store's of the day, and the
    // central database's.
    std::pair<std::vector<std::string>, std::vector<std::string>> bothSides(const DayTable& t) {
        // Columns as the central layout has them, but the row number and the edit stamps that
        // the backup does not carry.
        const std::string names = sqliteScalar(
            layout_,
            "SELECT group_concat(name || ' ' || type, ',') FROM "
            "pragma_table_info('" +
                std::string(t.table) + "') WHERE name NOT IN ('RNo', 'EditInfo', 'EditTime')");
        std::string storeRow, centralRow;
        std::istringstream columns(names);
        for (std::string entry; std::getline(columns, entry, ',');) {
            const std::string name = entry.substr(0, entry.find(' '));
            const Canonical c = canonical(name, entry.substr(entry.find(' ') + 1));
            storeRow += (storeRow.empty() ? "" : " || '|' || ") + c.sqlite;
            centralRow += (centralRow.empty() ? "" : " || '|' || ") + c.postgres;
        }
        const std::string storeLines =
            sqliteScalar(store_, "SELECT coalesce(group_concat(r, char(10)), '') FROM (SELECT " +
                                     storeRow + " AS r FROM " + t.table + " WHERE " + t.dayColumn +
                                     " = '" + kStoredDay + "')");
        return {sortedLines(storeLines),
                sortedLines(central("SELECT " + centralRow + " FROM " + t.table))};
    }

    std::filesystem::path store_;
    std::filesystem::path layout_;  // the central schema as SQLite, for its column list
    std::string centralString_;
};

TEST_F(TransferPostgresTest, AStoreDayComesBackOnTheServerValueForValue) {
    sqliteExec(store_,
               "INSERT INTO M_SLIP (StoreID, SlipDate, SlipType, SlipNo, SlipItem, SlipCode, "
               "Amt, UserID, UPdUserID, Remark, FileDate, UpdDate) VALUES "
               "('001', '2024-03-02 00:00:00', '2', 'S9', 1, '07', -12.35, 'it''s', 'u2', "
               "'少辣, 加蛋', '2024-03-02 21:15:07', NULL), "
               "('001', '2024-03-02 00:00:00', '2', 'S9', 2, '1.5', 0.5, '-3', 'u2', "
               "'line one' || char(13, 10) || 'line, two ''quoted''', "
               "'2024-03-02 23:59:59', '2024-03-03 00:00:01')");
    ASSERT_TRUE(reload(backup("day.csv")));
    EXPECT_TRUE(host_.boxes.empty());
    for (const DayTable& t : kTables) {
        const auto [storeRows, centralRows] = bothSides(t);
        EXPECT_FALSE(storeRows.empty()) << t.table;
        EXPECT_EQ(centralRows, storeRows) << t.table;
    }
    EXPECT_EQ(central("SELECT count(*) FROM M_SLIP WHERE StoreID = '001' AND "
                      "Remark = 'line one' || chr(13) || chr(10) || 'line, two ''quoted'''"),
              "1");
}

TEST_F(TransferPostgresTest, ASecondLoadOfAStoreDayIsRefusedOrReplaces) {
    const auto file = backup("day.csv");
    ASSERT_TRUE(reload(file));
    const std::string lines = rows("ORDERI");

    EXPECT_FALSE(reload(file));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("M_CHECK holds store 001 day 2024/03/02 already"),
              std::string::npos)
        << host_.boxes[0].prompt;
    EXPECT_EQ(rows("M_CHECK"), "1");

    central("UPDATE ORDERI SET Remark = 'stale'");
    EXPECT_TRUE(reload(file, DayLoad::Replace));
    EXPECT_EQ(rows("M_CHECK"), "1");
    EXPECT_EQ(rows("ORDERI"), lines);
    EXPECT_EQ(central("SELECT count(*) FROM ORDERI WHERE Remark = 'stale'"), "0");

    gStoreID = "002";
    EXPECT_TRUE(reload(backup("other.csv")));
    EXPECT_EQ(rows("M_CHECK"), "2");
}

TEST_F(TransferPostgresTest, AFailingSectionIsRolledBackOnTheServer) {
    const auto file = temp_ / "bad.csv";
    test::writeFile(file,
                    "TABLECSV_MATORDER\r\nStoreID,OrderDate,OrderNo\r\n'001',2024/03/05,'P1'\r\n"
                    "TABLECSV_M_SLIP\r\nStoreID,SlipDate,SlipNo\r\n'001',2024/03/05,'S1'\r\n"
                    "'001',2024/03/05,'" +
                        std::string(30, 'S') + "'\r\n");  // too long
    EXPECT_FALSE(reload(file, DayLoad::Append));          // the server refuses the second slip
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("loaded before: MATORDER"), std::string::npos)
        << host_.boxes[0].prompt;
    EXPECT_EQ(rows("MATORDER"), "1");
    EXPECT_EQ(rows("M_SLIP"), "0");
}

TEST_F(TransferPostgresTest, ClearingRemovesTheDayFromEveryTableOrNothing) {
    ASSERT_TRUE(reload(backup("day.csv")));
    central("INSERT INTO MATORDER (StoreID, OrderDate, OrderNo) VALUES ('001', '2024-03-01', 'x')");
    connectCentral();

    // MATRPT is cleared seventh: its failure takes back the six deletes before it.
    central("ALTER TABLE MATRPT RENAME TO MATRPT_GONE");
    EXPECT_FALSE(ClearTxnData(kDay));
    EXPECT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(rows("M_CHECK"), "1");
    central("ALTER TABLE MATRPT_GONE RENAME TO MATRPT");

    EXPECT_TRUE(ClearTxnData(kDay));
    for (const DayTable& t : kTables)
        EXPECT_EQ(rows(t.table), t.table == std::string("MATORDER") ? "1" : "0") << t.table;
}

// The reload killed in the middle of a section leaves the sections before it and nothing of
// the one it was in.
TEST_F(TransferPostgresTest, AReloadKilledMidwayLeavesNoPartialSection) {
    const auto file = temp_ / "big.csv";
    test::writeFile(file, test::longSlipsBackup());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        connectCentral();
        ReloadOptions options;
        options.progress = [&](const std::string&, int64_t) { (void)!write(ready[1], "x", 1); };
        LoadCSVtables(file.string(), gConn, options);
        _exit(0);
    }
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    // The slips' section is open once its transaction holds the table.
    while (central("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                   "WHERE c.relname = 'm_slip' AND l.mode = 'RowExclusiveLock'") == "0")
        usleep(10000);
    usleep(200000);
    const int status = test::killReload(child, ready);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the reload ended before it was killed";
    // The server ends the dead connection and its transaction.
    while (central("SELECT count(*) FROM pg_stat_activity WHERE datname = 'central' AND "
                   "pid <> pg_backend_pid()") != "0")
        usleep(10000);
    EXPECT_EQ(rows("MATORDER"), "1");
    EXPECT_EQ(rows("M_SLIP"), "0");
}

}  // namespace
}  // namespace tv
