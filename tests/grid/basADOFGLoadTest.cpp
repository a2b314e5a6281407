// The grid loaders on real store files: a Jet-provider SQLite file for the usual case, and the
// SQLite ODBC driver where the field types only a server gives (133, 135) matter.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "grid/basADOFG.h"
#include "runtime/Globals.h"
#include "support/GridTexts.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::column;
using test::rowData;
using test::rowTexts;
using test::Texts;

constexpr const char* kOrderItems = R"(
    CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY, ItemName VARCHAR(40), Qty SHORT,
                         Price CURRENCY, OPDate DATETIME, FileDate DATETIME, UpdDate DATETIME);
    INSERT INTO ORDERI VALUES
      (1, '套餐A', 1, 120, '2024-03-05 00:00:00', '2024-03-05 13:05:07', '2024-03-06 08:00:00'),
      (2, '靈芝龜苓膏', 2, 65.5, NULL, '2024-03-05 13:06:00', NULL),
      (3, '特種龜苓膏', 3, 70, '2024-03-04 00:00:00', '2024-03-04 09:00:00', NULL),
      (4, '可樂', 1, 30, '2024-03-04 00:00:00', '2024-03-04 09:01:00', NULL),
      (5, '紅茶', 2, 25, '2024-03-04 00:00:00', '2024-03-04 09:02:00', NULL);
    CREATE TABLE Notes (Txt VARCHAR(40));
    INSERT INTO Notes VALUES ('a' || char(9) || 'b');
)";

constexpr const char* kItems = "SELECT ItemName, Qty, Price FROM ORDERI ORDER BY RNo";
constexpr const char* kNothing = "SELECT ItemName, Qty, Price FROM ORDERI WHERE RNo = 0";
constexpr const char* kTwoItems =
    "SELECT ItemName, Qty, Price FROM ORDERI WHERE RNo IN (2, 3) ORDER BY RNo";
// Fails at the second record (6 \ 0), after the first one was read.
constexpr const char* kFailsAtSecond = "SELECT ItemName, 6 \\ (Qty - 2) FROM ORDERI ORDER BY RNo";

// Counts what a view would have been told.
struct Recorder : FlexGridObserver {
    void beginReset() override { ++resets; }
    void endReset() override { ++resetsEnded; }
    void beginInsertRows(int, int) override { ++other; }
    void beginRemoveRows(int, int) override { ++other; }
    void cellsChanged(int, int, int, int) override { ++other; }
    int resets = 0, resetsEnded = 0, other = 0;
};

class GridLoad : public test::RuntimeTest {
  protected:
    GridLoad() {
        store_ = temp_ / "MZ7.MDB";
        test::sqliteExec(store_, kOrderItems);
        gConn.Open(test::jetConnectionString(store_));
    }
    ~GridLoad() override { gConn = Connection(); }

    // A grid with a title row of three columns and two old rows, the second current.
    void titledGrid(FlexGrid& grid) {
        grid.setFormatString("品名|數量|單價");
        grid.AddItem("舊1\t1\t1\t");
        grid.AddItem("舊2\t2\t2\t");
        grid.setRow(2);
    }

    std::string lastPrompt() const {
        return host_.boxes.empty() ? std::string() : host_.boxes.back().prompt;
    }

    std::filesystem::path store_;
};

TEST_F(GridLoad, FGLoadReplacesTheDataRowsAndKeepsTheTitleRow) {
    FlexGrid grid;
    titledGrid(grid);
    grid.setCols(5);
    Variant count;

    EXPECT_TRUE(FGLoad(grid, kItems, &count));

    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(rowTexts(grid, 0), (Texts{"品名", "數量", "單價"}));
    EXPECT_EQ(rowTexts(grid, 2), (Texts{"靈芝龜苓膏", "2", "65.5"}));
    EXPECT_EQ(column(grid, 0).back(), "紅茶");
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 9, 9, 9, 9, 9}));
    EXPECT_EQ(count, Variant(int64_t{6}));  // one more than the rows loaded
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.Redraw());
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GridLoad, FGLoadOfAnEmptyResultLeavesTheTitleRowAndTheOldColumns) {
    FlexGrid grid;
    titledGrid(grid);
    grid.setCols(5);
    Variant count("untouched");

    EXPECT_FALSE(FGLoad(grid, kNothing, &count));

    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Cols(), 5);
    EXPECT_EQ(grid.TextMatrix(0, 0), "品名");
    EXPECT_EQ(count, Variant("untouched"));
    EXPECT_TRUE(grid.Redraw());
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GridLoad, DefaultTextsOfNullsNumbersAndDates) {
    FlexGrid grid;
    EXPECT_TRUE(FGLoad(grid, "SELECT OPDate, FileDate, UpdDate, Qty FROM ORDERI WHERE RNo <= 2"));
    EXPECT_EQ(rowTexts(grid, 1),
              (Texts{"2024/3/5", "2024/3/5 13:05:07", "2024/3/6 08:00:00", "1"}));
    EXPECT_EQ(rowTexts(grid, 2), (Texts{"", "2024/3/5 13:06:00", "", "2"}));
}

TEST_F(GridLoad, ATabInAValueSpillsIntoTheNextColumn) {
    FlexGrid grid;
    EXPECT_TRUE(FGLoad(grid, "SELECT Txt, 'x', 'y' FROM Notes"));
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"a", "b", "x"}));
}

TEST_F(GridLoad, EachLoaderWritesItsOwnCount) {
    struct Case {
        const char* name;
        std::function<bool(FlexGrid&, Variant*)> load;
        int64_t count;
    };
    const std::vector<Case> cases = {
        {"FGLoad", [](FlexGrid& g, Variant* n) { return FGLoad(g, kItems, n); }, 6},
        {"FGList", [](FlexGrid& g, Variant* n) { return FGList(g, kItems, n); }, 5},
        {"FGLoadRST",
         [](FlexGrid& g, Variant* n) {
             Recordset rs = gConn.Execute(kItems);
             return FGLoadRST(g, rs, n);
         },
         5},
        {"FGLoadRow", [](FlexGrid& g, Variant* n) { return FGLoadRow(g, kItems, n); }, 5},
        {"LoadFGRow", [](FlexGrid& g, Variant* n) { return LoadFGRow(g, kItems, n); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGrid grid(2, 3);
        grid.setRow(1);
        Variant count;
        EXPECT_TRUE(c.load(grid, &count));
        EXPECT_EQ(count, Variant(c.count));
        EXPECT_EQ(grid.Rows(), 6);
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GridLoad, TheWholeLoadReachesAViewAsOneReset) {
    FlexGrid grid;
    Recorder recorder;
    grid.addObserver(&recorder);
    EXPECT_TRUE(FGLoad(grid, kItems));
    EXPECT_EQ(recorder.resets, 1);
    EXPECT_EQ(recorder.resetsEnded, 1);
    EXPECT_EQ(recorder.other, 0);
    grid.removeObserver(&recorder);
}

TEST_F(GridLoad, AFailureIsReportedOnceWithTheStatementAndKeepsTheRowsRead) {
    FlexGrid grid;
    titledGrid(grid);
    Variant count("untouched");

    EXPECT_FALSE(FGLoad(grid, kFailsAtSecond, &count));

    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_TRUE(lastPrompt().starts_with(std::string("處理程序: (FGLoad\r\npvSQL:") +
                                         kFailsAtSecond + ")\r\n"));
    EXPECT_EQ(column(grid, 0), (Texts{"品名", "套餐A"}));
    EXPECT_EQ(count, Variant("untouched"));
    EXPECT_TRUE(grid.Redraw());
}

TEST_F(GridLoad, EachLoaderReportsUnderItsOwnTag) {
    const std::string bad = "SELECT Nope FROM Nowhere";
    struct Case {
        std::function<bool(FlexGrid&)> load;
        std::string tag;
    };
    const std::vector<Case> cases = {
        {[&](FlexGrid& g) { return FGLoad(g, bad); }, "FGLoad\r\npvSQL:" + bad},
        {[&](FlexGrid& g) { return LoadFG(g, bad); }, "LoadFG\r\npvSQL:" + bad},
        {[&](FlexGrid& g) { return FGList(g, bad); }, "FGList\r\npvSQL:" + bad},
        {[&](FlexGrid& g) { return FGLoadRow(g, bad); }, "basADOFG_FGLoadRow"},
        {[&](FlexGrid& g) { return LoadFGRow(g, bad); }, "basADOFG_LoadFGRow"},
        {[&](FlexGrid& g) {
             Recordset rs = gConn.Execute(kFailsAtSecond);
             return FGLoadRST(g, rs);
         },
         "FGLoadRST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        host_.boxes.clear();
        FlexGrid grid(2, 2);
        grid.setRow(1);
        EXPECT_FALSE(c.load(grid));
        ASSERT_EQ(host_.boxes.size(), 1u);
        EXPECT_TRUE(lastPrompt().starts_with("處理程序: (" + c.tag + ")\r\n"));
        EXPECT_TRUE(grid.Redraw());
    }
}

TEST_F(GridLoad, LoadFGShowsDatesInTheDisplayFormatButTimeStampsWithTheirTime) {
    gCalendar = "YYYY/MM/DD";
    gDateSep = "-";
    FlexGrid grid;
    EXPECT_TRUE(LoadFG(grid, "SELECT OPDate, FileDate, UpdDate, Qty FROM ORDERI WHERE RNo <= 2"));
    EXPECT_EQ(rowTexts(grid, 1),
              (Texts{"2024-03-05", "2024/3/5 13:05:07", "2024/3/6 08:00:00", "1"}));
    EXPECT_EQ(rowTexts(grid, 2), (Texts{"", "2024/3/5 13:06:00", "", "2"}));
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(GridLoad, LoadFGAppendsWhenAskedAndStillAnswersFalseForNothing) {
    FlexGrid grid;
    titledGrid(grid);

    EXPECT_TRUE(LoadFG(grid, kTwoItems, true));
    EXPECT_EQ(column(grid, 0), (Texts{"品名", "舊1", "舊2", "靈芝龜苓膏", "特種龜苓膏"}));
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 0, 0, 9, 9}));

    EXPECT_FALSE(LoadFG(grid, kNothing, true));
    EXPECT_EQ(grid.Rows(), 5);

    EXPECT_TRUE(LoadFG(grid, kTwoItems));
    EXPECT_EQ(column(grid, 0), (Texts{"品名", "靈芝龜苓膏", "特種龜苓膏"}));
}

TEST_F(GridLoad, FGListTitlesAndTypesTheColumnsEvenForAnEmptyResult) {
    FlexGrid grid;
    titledGrid(grid);
    const std::string sql = "SELECT ItemName, Qty, Price, OPDate FROM ORDERI";

    EXPECT_FALSE(FGList(grid, sql + " WHERE RNo = 0"));
    EXPECT_EQ(rowTexts(grid, 0), (Texts{"ItemName", "Qty", "Price", "OPDate"}));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.ColDataType(0), 8);   // text
    EXPECT_EQ(grid.ColDataType(1), 12);  // whole number: variant
    EXPECT_EQ(grid.ColDataType(2), 12);  // currency: variant
    EXPECT_EQ(grid.ColDataType(3), 7);   // date

    Variant count;
    EXPECT_TRUE(FGList(grid, sql + " ORDER BY RNo", &count));
    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"套餐A", "1", "120", "2024/3/5"}));
    EXPECT_EQ(count, Variant(int64_t{5}));
}

TEST_F(GridLoad, FGLoadRSTTakesTheFieldTypesAsTheyAreAndLeavesTheRecordsetOpen) {
    FlexGrid grid;
    Recordset rs = gConn.Execute("SELECT ItemName, Qty, Price, OPDate FROM ORDERI ORDER BY RNo");

    EXPECT_TRUE(FGLoadRST(grid, rs));

    EXPECT_EQ(rowTexts(grid, 0), (Texts{"ItemName", "Qty", "Price", "OPDate"}));
    EXPECT_EQ(grid.ColDataType(0), ado::adVarWChar);
    EXPECT_EQ(grid.ColDataType(1), ado::adSmallInt);
    EXPECT_EQ(grid.ColDataType(2), ado::adCurrency);
    EXPECT_EQ(grid.ColDataType(3), ado::adDate);
    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_TRUE(rs.Eof());
}

TEST_F(GridLoad, FGLoadRSTLeavesTheGridAloneForAnExhaustedOrClosedRecordset) {
    FlexGrid grid;
    titledGrid(grid);
    Recordset done = gConn.Execute(kItems);
    while (!done.Eof()) done.MoveNext();
    Recordset closed = gConn.Execute(kItems);
    closed.Close();
    Recordset neverOpened;

    for (Recordset* rs : {&done, &closed, &neverOpened}) {
        Variant count("untouched");
        EXPECT_FALSE(FGLoadRST(grid, *rs, &count));
        EXPECT_EQ(column(grid, 0), (Texts{"品名", "舊1", "舊2"}));
        EXPECT_EQ(count, Variant("untouched"));
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GridLoad, FGLoadRowPutsTheRecordsInPlaceOfTheCurrentRow) {
    FlexGrid grid;
    grid.setFormatString("品名|數量|單價");
    for (const char* item : {"r1", "r2", "r3", "r4"}) grid.AddItem(std::string(item) + "\t");
    grid.setRowData(4, 2);
    grid.setRow(3);
    Variant count;

    EXPECT_TRUE(FGLoadRow(grid, kTwoItems, &count));

    EXPECT_EQ(column(grid, 0), (Texts{"品名", "r1", "r2", "靈芝龜苓膏", "特種龜苓膏", "r4"}));
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 0, 0, 9, 9, 2}));
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(count, Variant(int64_t{2}));
}

TEST_F(GridLoad, FGLoadRowAtTheLastRowAppends) {
    FlexGrid grid(3, 3);
    grid.setRow(2);
    EXPECT_TRUE(FGLoadRow(grid, kTwoItems));
    EXPECT_EQ(column(grid, 0), (Texts{"", "", "靈芝龜苓膏", "特種龜苓膏"}));
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(GridLoad, FGLoadRowChangesNothingForAnEmptyResultOrWithoutACurrentRow) {
    FlexGrid grid;
    titledGrid(grid);
    EXPECT_FALSE(FGLoadRow(grid, kNothing));
    EXPECT_EQ(column(grid, 0), (Texts{"品名", "舊1", "舊2"}));
    EXPECT_EQ(grid.Row(), 2);

    // Without a current row the statement is not even run.
    grid.setRow(-1);
    EXPECT_FALSE(LoadFGRow(grid, "SELECT Nope FROM Nowhere"));
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GridLoad, LoadFGRowFormatsDates) {
    FlexGrid grid(2, 2);
    grid.setRow(1);
    EXPECT_TRUE(LoadFGRow(grid, "SELECT OPDate, FileDate FROM ORDERI WHERE RNo = 1"));
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"2024/3/5", "2024/3/5 13:05:07"}));
}

// Field types 133 and 135 come from server data sources; the SQLite ODBC driver gives them for
// DATE and TIMESTAMP columns.
class GridLoadOdbc : public test::RuntimeTest {
  protected:
    GridLoadOdbc() {
        const auto file = temp_ / "server.db";
        test::sqliteExec(file, R"(
            CREATE TABLE Stamps (Day DATE, Stamp TIMESTAMP, UpdDate TIMESTAMP);
            INSERT INTO Stamps VALUES ('2024-03-05', '2024-03-05 13:05:07', '2024-03-06 08:00:00');
        )");
        gConn.Open(test::odbcConnectionString(file));
    }
    ~GridLoadOdbc() override { gConn = Connection(); }
};

TEST_F(GridLoadOdbc, ServerDateTypesFollowTheSameRules) {
    gCalendar = "YYYY/MM/DD";
    gDateSep = "/";
    const std::string sql = "SELECT Day, Stamp, UpdDate FROM Stamps";
    FlexGrid grid;

    EXPECT_TRUE(LoadFG(grid, sql));
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"2024/03/05", "2024/03/05", "2024/3/6 08:00:00"}));

    EXPECT_TRUE(FGList(grid, sql));
    EXPECT_EQ(grid.ColDataType(0), 12);  // 133 is not mapped
    EXPECT_EQ(grid.ColDataType(1), 7);
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"2024/3/5", "2024/3/5 13:05:07", "2024/3/6 08:00:00"}));

    Recordset rs = gConn.Execute(sql);
    EXPECT_TRUE(FGLoadRST(grid, rs));
    EXPECT_EQ(grid.ColDataType(0), ado::adDBDate);
    EXPECT_EQ(grid.ColDataType(1), ado::adDBTimeStamp);
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace tv
