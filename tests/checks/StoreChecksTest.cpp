#include <gtest/gtest.h>

#include <algorithm>

#include "checks/StoreChecks.h"
#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "runtime/Globals.h"
#include "runtime/VbError.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

struct Line {
    const char* type;
    const char* name;
    int qty;
};

class StoreChecksTest : public test::RuntimeTest {
  protected:
    StoreChecksTest() {
        const auto db = temp_ / "MZ7.MDB";
        createStoreDatabase(db);
        gConn = Connection();
        gConn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.string());
        gDateQuote = "#";
        grid_.setCols(5);
    }
    ~StoreChecksTest() override { gConn = Connection(); }

    // One order: the header in ORDERH, its lines in ORDERI; day "" is the open day (NULL).
    void order(const std::string& day, const std::string& store, const std::string& pid,
               std::initializer_list<Line> lines) {
        const std::string opDate = day.empty() ? "NULL" : "#" + day + "#";
        gConn.Execute("INSERT INTO ORDERH (StoreID, OPDate, OrderPID) VALUES ('" + store + "', " +
                      opDate + ", '" + pid + "')");
        for (const Line& l : lines)
            gConn.Execute(
                "INSERT INTO ORDERI (StoreID, OPDate, OrderPID, ItemType, ItemName, Qty) "
                "VALUES ('" +
                store + "', " + opDate + ", '" + pid + "', '" + l.type + "', '" + l.name + "', " +
                std::to_string(l.qty) + ")");
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int r = 1; r < grid_.Rows(); ++r) {
            std::string row;
            for (int c = 0; c < grid_.Cols(); ++c) row += (c ? "|" : "") + grid_.TextMatrix(r, c);
            out.push_back(row);
        }
        return out;
    }

    FlexGrid grid_;
};

TEST_F(StoreChecksTest, SetMealStatementIsBuiltPieceByPiece) {
    runSetMealCheck(grid_, "2024/03/01", "2024/03/05", true);
    EXPECT_EQ(gSQL,
              "SELECT OPDate, OrderPID , Sum(iif([ItemType] = 'S1', Qty, null)) as S1Qty   , "
              "Sum(iif([ItemType] = 'A1', Qty, null)) as A1Qty From vieworderi Where OPDate >= "
              "#2024/03/01 00:00:00#   AND OPDate <= #2024/03/05 00:00:00#   AND ItemType in "
              "('S1', 'S2', 'A1') GROUP BY OPDate, OrderPID Having Sum(iif([ItemType] = 'S1', "
              "Qty, 0)) * 2    <> Sum(iif([ItemType] = 'A1', Qty, 0)) ");
    runSetMealCheck(grid_, "2024/03/01", "2024/03/05", false);
    EXPECT_TRUE(gSQL.ends_with(" GROUP BY OPDate, OrderPID"));
}

TEST_F(StoreChecksTest, SetMealCheckListsCountsAndDifferences) {
    order("2024/03/04", "S01", "A001", {{"S1", "套餐", 1}, {"A1", "湯", 1}, {"A1", "飲料", 1}});
    order("2024/03/04", "S01", "A002", {{"S1", "套餐", 1}, {"A1", "湯", 3}});
    order("2024/03/05", "S01", "A003", {{"S1", "套餐", 2}});
    order("2024/03/05", "S01", "A004", {{"A1", "湯", 1}});
    order("2024/03/05", "S01", "A005", {{"S2", "加點", 1}, {"X1", "白飯", 2}});
    order("2024/03/05", "S01", "A006", {{"X1", "白飯", 1}});
    order("2024/03/06", "S01", "A007", {{"S1", "套餐", 1}});
    order("", "S01", "A008", {{"S1", "套餐", 1}});  // the open day carries no date

    runSetMealCheck(grid_, "2024/03/04", "2024/03/05", false);
    std::vector<std::string> all = rows();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"2024/3/4|A001|1|2|", "2024/3/4|A002|1|3|",
                                             "2024/3/5|A003|2||", "2024/3/5|A004||1|",
                                             "2024/3/5|A005|||"}));

    // Set meals without items and items without a set meal differ too; the cells keep the
    // sums as the query gives them. S2 lines alone make no difference.
    runSetMealCheck(grid_, "2024/03/04", "2024/03/05", true);
    all = rows();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"2024/3/4|A002|1|3|", "2024/3/5|A003|2||",
                                             "2024/3/5|A004||1|"}));
}

TEST_F(StoreChecksTest, SetMealCheckWithReversedDatesFindsNothing) {
    order("2024/03/04", "S01", "A001", {{"S1", "套餐", 1}});
    runSetMealCheck(grid_, "2024/03/05", "2024/03/04", false);
    EXPECT_EQ(grid_.Rows(), 1);
    EXPECT_TRUE(host_.boxes.empty());
}

// A date field that is no date must not read as "nothing to report": both checks refuse it
// before any statement runs.
TEST_F(StoreChecksTest, ADateTextThatIsNoDateFailsBeforeAnythingRuns) {
    order("2024/03/04", "S01", "A001", {{"S1", "套餐", 1}});
    const std::pair<const char*, const char*> ranges[] = {
        {"not a date", "2024/03/04"}, {"2024/03/01", "2024/13/45"}, {"2024/03/01", "20240302"},
        {"20240301", "2024/03/01"},   {"2024/03/01", ""},
    };
    for (const auto& [first, last] : ranges) {
        for (const bool gift : {false, true}) {
            SCOPED_TRACE(std::string(first) + " - " + last + (gift ? " gift" : " set meal"));
            gSQL = "untouched";
            grid_.AddItem("stale");
            try {
                gift ? runGiftCheck(grid_, first, last, true)
                     : runSetMealCheck(grid_, first, last, true);
                ADD_FAILURE() << "no error";
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), 13);
            }
            EXPECT_EQ(gSQL, "untouched");
            EXPECT_EQ(grid_.Rows(), 1);
        }
    }
}

// Stops as the window's Esc does: after the first report that sees the request.
struct StopAfter : Progress {
    explicit StopAfter(int reports) : left(reports) {}
    bool report(double done) override {
        seen.push_back(done);
        return --left > 0;
    }
    int left;
    std::vector<double> seen;
};

TEST_F(StoreChecksTest, ChecksTellTheirProgressAndStopWhereTheGridStaysConsistent) {
    for (const char* day : {"2024/03/01", "2024/03/02", "2024/03/03", "2024/03/04"}) {
        order(day, "S01", std::string("A") + day[9], {{"S1", "套餐", 1}, {"X1", "特種龜苓膏", 2}});
        order(day, "S02", std::string("B") + day[9], {{"S1", "套餐", 1}});
    }
    StopAfter setMeal(3);
    EXPECT_FALSE(runSetMealCheck(grid_, "2024/03/01", "2024/03/04", false, setMeal));
    EXPECT_EQ(grid_.Rows(), 1 + 3);
    EXPECT_TRUE(std::is_sorted(setMeal.seen.begin(), setMeal.seen.end()));
    EXPECT_LT(setMeal.seen.back(), 1.0);

    // The gift check stops between days: each listed store and day has its total row.
    StopAfter gift(3);
    EXPECT_FALSE(runGiftCheck(grid_, "2024/03/01", "2024/03/04", false, gift));
    EXPECT_EQ(gift.seen, (std::vector<double>{0, 0.25, 0.5}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"2024/3/1|S01||合計:|1", "2024/3/1|S02||合計:|0",
                                                "2024/3/2|S01||合計:|1", "2024/3/2|S02||合計:|0"}));
    EXPECT_EQ(host_.mousePointer(), MousePointer::Default);

    StopAfter never(1000);
    EXPECT_TRUE(runGiftCheck(grid_, "2024/03/01", "2024/03/04", false, never));
    EXPECT_EQ(grid_.Rows(), 1 + 8);
}

TEST_F(StoreChecksTest, GiftCheckCountsVouchersPerOrder) {
    order("2024/03/04", "S01", "A001", {{"X1", "特種龜苓膏", 3}, {"X1", "靈芝龜苓膏", 2}});
    order("2024/03/04", "S01", "A002", {{"X1", "特種龜苓膏", 1}});
    order("2024/03/04", "S01", "A003", {{"X1", "靈芝龜苓膏", 1}});
    order("2024/03/04", "S01", "A004", {{"X1", "龜苓膏", 4}, {"X1", "特種龜苓膏(大)", 2}});
    order("2024/03/04", "S02", "B001", {{"X1", "白飯", 1}});
    order("2024/03/05", "S02", "B002", {{"X1", "特種龜苓膏", 3}});

    runGiftCheck(grid_, "2024/03/04", "2024/03/05", true);
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "2024/3/4|S01|A001|5|2",
                          "2024/3/4|S01|A002|1|0",
                          "2024/3/4|S01|A003|1|0",
                          "2024/3/4|S01||合計:|2",
                          "2024/3/4|S02||合計:|0",
                          "2024/3/5|S02|B002|3|1",
                          "2024/3/5|S02||合計:|1",
                      }));
    EXPECT_NE(gSQL.find(" Where i.OPDate = #2024/03/05 00:00:00#   and h.StoreID = 'S02'   and "
                        "i.ItemName in ('特種龜苓膏','靈芝龜苓膏') "),
              std::string::npos);

    runGiftCheck(grid_, "2024/03/04", "2024/03/04", false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"2024/3/4|S01||合計:|2", "2024/3/4|S02||合計:|0"}));
    EXPECT_EQ(host_.mousePointer(), MousePointer::Default);
}

TEST_F(StoreChecksTest, GiftCheckEdgeCases) {
    order("2024/03/04", "S01", "A001", {{"X1", "特種龜苓膏", 2}});
    runGiftCheck(grid_, "2024/03/05", "2024/03/04", true);  // first day after the last
    EXPECT_EQ(grid_.Rows(), 1);
    runGiftCheck(grid_, "2024/03/01", "2024/03/03", true);  // no orders
    EXPECT_EQ(grid_.Rows(), 1);
    EXPECT_EQ(host_.mousePointer(), MousePointer::Default);
    try {
        runGiftCheck(grid_, "yesterday", "2024/03/04", true);
        FAIL() << "a date field that is no date must fail";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

// Esc while a statement works towards its first row ends the statement; the check ends as
// stopped, with nothing half-listed.
TEST_F(StoreChecksTest, AStopInsideAStatementEndsTheCheckAsAStop) {
    test::sqliteExec(temp_ / "MZ7.MDB",
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "30000) INSERT INTO ORDERI (StoreID, OPDate, OrderPID, ItemType, ItemName, "
                     "Qty) SELECT 'S01', '2024-03-04 00:00:00', 'A' || (i % 3000), 'S1', '套餐', 1 "
                     "FROM n");
    test::sqliteExec(temp_ / "MZ7.MDB",
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "2999) INSERT INTO ORDERH (StoreID, OPDate, OrderPID) SELECT 'S01', "
                     "'2024-03-04 00:00:00', 'A' || i FROM n");
    StopAfter stopped(1000);
    setStatementHook([&] {
        stopped.left = 0;  // the user's Esc arrives while the statement works
        return false;
    });
    EXPECT_FALSE(runSetMealCheck(grid_, "2024/03/01", "2024/03/04", false, stopped));
    EXPECT_EQ(grid_.Rows(), 1);
    stopped.left = 1000;
    EXPECT_FALSE(runGiftCheck(grid_, "2024/03/04", "2024/03/04", true, stopped));
    EXPECT_EQ(grid_.Rows(), 1);
    setStatementHook({});

    // Without a stop, a failing statement is an error as before.
    setStatementHook([] { return false; });
    EXPECT_THROW(runSetMealCheck(grid_, "2024/03/01", "2024/03/04", false), VbError);
    setStatementHook({});
    EXPECT_TRUE(runSetMealCheck(grid_, "2024/03/01", "2024/03/04", false));
    EXPECT_EQ(grid_.Rows(), 1 + 3000);
}

TEST_F(StoreChecksTest, ChecksWithoutADatabaseFail) {
    gConn = Connection();
    EXPECT_THROW(runSetMealCheck(grid_, "2024/03/04", "2024/03/04", false), VbError);
    EXPECT_THROW(runGiftCheck(grid_, "2024/03/04", "2024/03/04", false), VbError);
    EXPECT_EQ(host_.mousePointer(), MousePointer::Default);
}

}  // namespace
}  // namespace tv
