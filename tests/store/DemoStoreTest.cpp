#include "store/DemoStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

#include "runtime/VbError.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::TempDir;

// Read-only access to a built file, straight through SQLite.
class StoreFile {
  public:
    explicit StoreFile(const std::filesystem::path& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~StoreFile() { sqlite3_close(db_); }

    // Every row of the statement, cells joined by "|", rows by "\n".
    std::string rows(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        std::string text;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* cell = sqlite3_column_text(stmt, c);
                text += (c ? "|" : "") +
                        std::string(cell ? reinterpret_cast<const char*>(cell) : "<null>");
            }
            text += "\n";
        }
        sqlite3_finalize(stmt);
        return text;
    }
    std::string value(const std::string& sql) const {
        std::string text = rows(sql);
        if (!text.empty()) text.pop_back();
        return text;
    }
    int64_t count(const std::string& sql) const { return std::stoll(value(sql)); }

    // Every row of every table, in row order: the whole content of the file.
    std::string dump() const {
        std::string text;
        for (const std::string& table : tableNames())
            text += table + "\n" + rows("SELECT * FROM " + table + " ORDER BY rowid");
        return text;
    }
    std::vector<std::string> tableNames() const {
        std::istringstream names(
            rows("SELECT name FROM sqlite_master WHERE type IN "
                 "('table', 'view') ORDER BY name"));
        std::vector<std::string> result;
        for (std::string name; std::getline(names, name);) result.push_back(name);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

DemoOptions smallDemo() {
    DemoOptions options;
    options.start = VbDate::fromParts(2024, 3, 1);
    options.days = 5;
    options.stores = 2;
    options.orders = 60;
    options.seed = 7;
    return options;
}

class DemoStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path build(const std::string& name, const DemoOptions& options) {
        const auto path = temp_ / name;
        summary_ = buildDemoStore(path, options);
        return path;
    }

    TempDir temp_;
    DemoSummary summary_;
};

TEST_F(DemoStoreTest, HoldsEveryTableAndTheViewTheProgramReads) {
    const StoreFile db(build("MZ7.MDB", smallDemo()));
    const std::vector<std::string> expected = {
        "INVOICE", "MATORDER",   "MATRPT",  "MENU",   "MENUTYPE", "M_CHECK",
        "M_SLIP",  "OCHECK",     "ORDERH",  "ORDERI", "SHIFT",    "VX_Right",
        "VX_User", "vieworderi", "xxAPLOG", "xxCODE", "xxNO",     "xxPARAM"};
    EXPECT_EQ(db.tableNames(), expected);
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERH"), summary_.orders);
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERI"), summary_.lines);
    EXPECT_GT(summary_.lines, 3 * summary_.orders);
    EXPECT_EQ(db.rows("SELECT ParamID, ParamValue FROM xxPARAM WHERE ParamID IN "
                      "('OPDATE', 'StoreID') ORDER BY ParamID"),
              "OPDATE|2024/03/05\nStoreID|001\n");
    EXPECT_EQ(db.value("SELECT group_concat(Code, ',') FROM xxCODE WHERE CodeType = 'PayType' "
                       "AND Code IN ('1', '2', '3')"),
              "1,2,3");
    EXPECT_EQ(db.count("SELECT count(*) FROM SHIFT"), 2);
    EXPECT_EQ(db.value("SELECT Price1Cap || Price2Cap FROM MENUTYPE WHERE TypeNo = 2"), "大中");
}

TEST_F(DemoStoreTest, OpenDayRowsCarryNoBusinessDate) {
    const StoreFile db(build("MZ7.MDB", smallDemo()));
    EXPECT_EQ(summary_.openDay, VbDate::fromParts(2024, 3, 5));
    for (const char* table : {"ORDERH", "ORDERI", "OCHECK", "INVOICE"}) {
        SCOPED_TRACE(table);
        const std::string from = std::string(" FROM ") + table;
        EXPECT_GT(db.count("SELECT count(*)" + from + " WHERE OPDate IS NULL"), 0);
        EXPECT_EQ(db.count("SELECT count(*)" + from + " WHERE OPDate >= '2024-03-05 00:00:00'"), 0);
        // Closed days: every row stamped with its day, in the full stored date form.
        EXPECT_EQ(db.value("SELECT group_concat(DISTINCT OPDate)" + from),
                  "2024-03-01 00:00:00,2024-03-02 00:00:00,2024-03-03 00:00:00,"
                  "2024-03-04 00:00:00");
    }
    EXPECT_EQ(db.value("SELECT DISTINCT OrderDate FROM ORDERH WHERE OPDate IS NULL"),
              "2024-03-05 00:00:00");
    // The day is not closed yet, and parties still at their tables have no bill.
    EXPECT_EQ(db.count("SELECT count(*) FROM M_CHECK"), 4 * 2);
    EXPECT_EQ(db.count("SELECT count(*) FROM M_CHECK WHERE OPDate = '2024-03-05 00:00:00'"), 0);
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERH WHERE OPDate IS NULL AND CheckNo IS NULL"), 0);
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERH WHERE OPDate IS NOT NULL AND CheckNo IS NULL"),
              0);
}

TEST_F(DemoStoreTest, SetMealsAndDessertsAreThereForTheChecks) {
    DemoOptions options = smallDemo();
    options.orders = 400;
    const StoreFile db(build("MZ7.MDB", options));
    const std::string perOrder =
        "SELECT OrderPID, sum(iif(ItemType = 'S1', Qty, NULL)) AS s1,"
        " sum(iif(ItemType = 'A1', Qty, NULL)) AS a1 FROM vieworderi"
        " WHERE ItemType IN ('S1', 'S2', 'A1') GROUP BY OPDate, OrderPID";
    const int64_t setOrders = db.count("SELECT count(*) FROM (" + perOrder + ")");
    const int64_t wrong = db.count("SELECT count(*) FROM (" + perOrder + ") WHERE s1 * 2 <> a1");
    EXPECT_GT(wrong, 0);
    EXPECT_LT(wrong * 20, setOrders);
    EXPECT_GT(db.count("SELECT count(*) FROM (" + perOrder + ") WHERE s1 IS NULL AND a1 IS NULL"),
              0)
        << "orders with only a set meal that has no items";
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERI WHERE ItemName = '特種龜苓膏'"), 0);
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERI WHERE ItemName = '靈芝龜苓膏'"), 0);
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERI WHERE ItemName LIKE '%龜苓膏%' AND "
                       "ItemName NOT IN ('特種龜苓膏', '靈芝龜苓膏')"),
              0);
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERI WHERE ItemName = '特種龜苓膏' AND Qty >= 2"),
              0);
    // The view leaves out lines taken back.
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERI WHERE DelMark <> 'Y'"),
              db.count("SELECT count(*) FROM vieworderi"));
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERI WHERE DelMark = 'Y'"), 0);
    // Order numbers are unique per business day across the stores, so header and lines join.
    EXPECT_EQ(db.count("SELECT count(*) FROM (SELECT 1 FROM ORDERH GROUP BY OPDate, OrderPID "
                       "HAVING count(*) > 1)"),
              0);
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERH h LEFT JOIN (SELECT OrderDate, OrderPID,"
                       " total(Amt) AS standing FROM ORDERI WHERE DelMark = 'N'"
                       " GROUP BY OrderDate, OrderPID) i USING (OrderDate, OrderPID)"
                       " WHERE h.OrderAmt <> coalesce(i.standing, 0)"),
              0);
}

TEST_F(DemoStoreTest, SameSeedGivesTheSameFileContent) {
    const std::string first = StoreFile(build("a.mdb", smallDemo())).dump();
    const std::string second = StoreFile(build("b.mdb", smallDemo())).dump();
    EXPECT_EQ(first, second);
    DemoOptions other = smallDemo();
    other.seed = 8;
    EXPECT_NE(StoreFile(build("c.mdb", other)).dump(), first);
}

// FNV-1a of the text: a short stand-in for a whole store's rows.
uint64_t digest(const std::string& text) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ULL;
    return hash;
}

// The generator's output is pinned: demos, tests and benchmarks compare against files built
// earlier, so a faster builder must still write exactly these rows.
TEST_F(DemoStoreTest, KeepsTheRowsItAlwaysWrote) {
    const StoreFile db(build("MZ7.MDB", smallDemo()));
    const std::string rows = db.dump();
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERI"), 2750);
    EXPECT_EQ(digest(rows), 0x1375DA2AF9CCCCB4ULL) << rows.size() << " bytes";
}

// Indexes may be built after the rows, but the file ends up with every one of the schema's.
TEST_F(DemoStoreTest, HasEveryIndexOfTheSchema) {
    const std::string indexes =
        "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name";
    const auto empty = temp_ / "empty.mdb";
    createStoreDatabase(empty);
    const std::string expected = StoreFile(empty).rows(indexes);
    EXPECT_NE(expected.find("ORDERI_ItemName|ORDERI|CREATE INDEX"), std::string::npos);
    const StoreFile db(build("MZ7.MDB", smallDemo()));
    EXPECT_EQ(db.rows(indexes), expected);
    EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.value("SELECT count(*) FROM ORDERI INDEXED BY ORDERI_ItemType"),
              db.value("SELECT count(*) FROM ORDERI"));
}

TEST_F(DemoStoreTest, TextKeysCompareWithoutCaseAndKeepLeadingZeros) {
    const StoreFile db(build("MZ7.MDB", smallDemo()));
    EXPECT_EQ(db.value("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'opdate'"), "2024/03/05");
    EXPECT_EQ(db.count("SELECT count(*) FROM vieworderi WHERE ItemType = 's1'"),
              db.count("SELECT count(*) FROM vieworderi WHERE ItemType = 'S1'"));
    EXPECT_GT(db.count("SELECT count(*) FROM ORDERI WHERE ItemType = 's1'"), 0);
    EXPECT_EQ(db.value("SELECT DISTINCT typeof(StoreID) || ':' || StoreID FROM ORDERH "
                       "WHERE StoreID = '001'"),
              "text:001");
    EXPECT_EQ(db.value("SELECT typeof(Code) || ':' || Code FROM xxCODE WHERE CodeType = 'paytype' "
                       "AND Code = '0'"),
              "text:0");
}

TEST_F(DemoStoreTest, RefusesToReplaceAFileUnlessForced) {
    const auto path = temp_ / "MZ7.MDB";
    test::writeFile(path, "keep me");
    try {
        buildDemoStore(path, smallDemo());
        FAIL() << "built over an existing file";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 58);
    }
    EXPECT_EQ(test::readFile(path), "keep me");
    DemoOptions forced = smallDemo();
    forced.force = true;
    buildDemoStore(path, forced);
    EXPECT_EQ(StoreFile(path).value("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"),
              "2024/03/05");
    EXPECT_FALSE(std::filesystem::exists(temp_ / "MZ7.MDB.building"));
}

TEST_F(DemoStoreTest, EmptyStoreDatabaseHasTheSchemaAndNoRows) {
    const auto path = temp_ / "empty.mdb";
    createStoreDatabase(path);
    const StoreFile db(path);
    EXPECT_EQ(db.tableNames().size(), 18u);
    EXPECT_EQ(db.count("SELECT count(*) FROM ORDERI"), 0);
    EXPECT_THROW(createStoreDatabase(path), VbError);
    EXPECT_NE(storeSchemaSql().find("CREATE VIEW vieworderi"), std::string_view::npos);
}

TEST_F(DemoStoreTest, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string inOut, inErr;
    };
    const std::string path = (temp_ / "sub" / "MZ7.MDB").string();
    const Case cases[] = {
        {{}, 2, "", "usage"},
        {{path, "--days", "0"}, 2, "", "bad option --days"},
        {{path, "--start", "2024/02/30"}, 2, "", "bad option --start"},
        {{path, "--orders"}, 2, "", "bad option --orders"},
        {{path, "other"}, 2, "", "unexpected argument other"},
        {{path, "--start", "2024/03/01", "--days", "2", "--stores", "1", "--orders", "10"},
         0,
         "1 store(s), 2 day(s) from 2024/03/01, open day 2024/03/02",
         ""},
        {{path, "--days", "2"}, 1, "", "File already exists"},
        {{path, "--start", "2024/03/01", "--days", "3", "--orders", "5", "--force"},
         0,
         "open day 2024/03/03",
         ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(runDemoCommand(c.args, out, err), c.exitCode) << err.str();
        EXPECT_NE(out.str().find(c.inOut), std::string::npos) << out.str();
        EXPECT_NE(err.str().find(c.inErr), std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace tv
