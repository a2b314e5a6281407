#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/FlexGrid.h"
#include "runtime/VbError.h"
#include "support/GridTexts.h"

namespace tv {
namespace {

using test::column;
using test::rowData;
using test::rowTexts;
using test::Texts;

// A title row and data rows with the given first cells and statuses.
void load(FlexGrid& grid, const Texts& firstCells, const std::vector<int>& statuses) {
    grid.setRows(1);
    for (size_t i = 0; i < firstCells.size(); ++i) {
        grid.AddItem(firstCells[i] + "\t");
        grid.setRowData(grid.Rows() - 1, statuses[i]);
    }
}

TEST(FlexGridTest, AddItemSplitsAtTabsIntoTheGridsColumns) {
    const struct {
        const char* item;
        Texts cells;
    } cases[] = {
        {"a\tb\tc\td\t", {"a", "b", "c", "d"}},
        {"a\tb", {"a", "b", "", ""}},
        {"a\t\tc", {"a", "", "c", ""}},
        {"\t\t\td", {"", "", "", "d"}},
        {"a\tb\tc\td\te\tf", {"a", "b", "c", "d"}},
        {"", {"", "", "", ""}},
        {"\t\t\t\t\t", {"", "", "", ""}},
        // A value holding a TAB pushes the following cells one column on.
        {"2024/3/5\tA\t01\t1\t2\t", {"2024/3/5", "A", "01", "1"}},
        {"營業日\t點單\t\t合計:", {"營業日", "點單", "", "合計:"}},
    };
    for (const auto& c : cases) {
        FlexGrid grid(1, 4);
        grid.AddItem(c.item);
        ASSERT_EQ(grid.Rows(), 2);
        EXPECT_EQ(rowTexts(grid, 1), c.cells) << c.item;
        EXPECT_EQ(grid.RowData(1), 0);
    }
}

TEST(FlexGridTest, AddItemAtARowInsertsBeforeIt) {
    FlexGrid grid(1, 2);
    load(grid, {"a", "b", "c"}, {9, 1, 2});
    grid.AddItem("x\ty", 2);
    EXPECT_EQ(column(grid, 0), (Texts{"", "a", "x", "b", "c"}));
    EXPECT_EQ(rowTexts(grid, 2), (Texts{"x", "y"}));
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 9, 0, 1, 2}));

    grid.AddItem("end", grid.Rows());
    EXPECT_EQ(grid.TextMatrix(5, 0), "end");
    grid.AddItem("top", 0);
    EXPECT_EQ(column(grid, 0), (Texts{"top", "", "a", "x", "b", "c", "end"}));
    EXPECT_EQ(grid.FixedRows(), 1);
}

TEST(FlexGridTest, RemoveItemTakesTheRowDataAlong) {
    FlexGrid grid(1, 2);
    load(grid, {"a", "b", "c", "d"}, {9, 1, 2, -1});
    grid.RemoveItem(2);
    EXPECT_EQ(column(grid, 0), (Texts{"", "a", "c", "d"}));
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 9, 2, -1}));

    // Without a row the current one goes; the current row then names the next row.
    grid.setRow(2);
    grid.RemoveItem();
    EXPECT_EQ(column(grid, 0), (Texts{"", "a", "d"}));
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 9, -1}));
    EXPECT_EQ(grid.Row(), 2);
    grid.RemoveItem();
    EXPECT_EQ(grid.Row(), 1);
    grid.RemoveItem();
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Row(), 0);  // a fresh header-only grid has no data row current
}

TEST(FlexGridTest, FormatStringSetsColumnsTitlesAndAlignments) {
    FlexGrid grid(1, 2);
    load(grid, {"a", "b"}, {9, 9});
    grid.setTextMatrix(1, 1, "kept");
    grid.setFormatString("時間|^項次|菜式名稱|^價別|單價");
    EXPECT_EQ(grid.Cols(), 5);
    EXPECT_EQ(rowTexts(grid, 0), (Texts{"時間", "項次", "菜式名稱", "價別", "單價"}));
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"a", "kept", "", "", ""}));
    const FlexAlignment general = flexAlignGeneral, centre = flexAlignCenterCenter;
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.ColAlignment(c), c == 1 || c == 3 ? centre : general) << c;
    }
    EXPECT_EQ(grid.FormatString(), "時間|^項次|菜式名稱|^價別|單價");

    grid.setFormatString("<a|>b|^^c|d^e|^");
    EXPECT_EQ(rowTexts(grid, 0), (Texts{"a", "b", "^c", "d^e", ""}));
    const std::vector<FlexAlignment> expected = {flexAlignLeftCenter, flexAlignRightCenter, centre,
                                                 general, centre};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid.ColAlignment(c), expected[c]) << c;

    grid.setFormatString("x|y");
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(grid.ColAlignment(1), general);
}

TEST(FlexGridTest, ResultGridSetUpCentresOnlyTheHeader) {
    FlexGrid grid(50, 10);
    grid.setCols(5);
    grid.setFormatString("營業日期|店代號|點單桌次|龜苓膏數量|贈券數量");
    grid.setCell(flexcpAlignment, 0, 0, 0, grid.Cols() - 1, flexAlignCenterCenter);
    grid.setColWidth(0, 1400);
    grid.setRows(1);
    grid.AddItem("2024/3/5\tS01\t\t合計:\t0\t");
    grid.AddItem("2024/3/5\tS01\t0105\t5\t2\t", 1);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.Cell(flexcpAlignment, 0, c), flexAlignCenterCenter);
        EXPECT_EQ(grid.displayAlignment(1, c), flexAlignGeneral);
        EXPECT_EQ(grid.displayAlignment(2, c), flexAlignGeneral);
    }
    EXPECT_EQ(grid.ColWidth(0), 1400);
    EXPECT_EQ(grid.ColWidth(1), -1);
    EXPECT_EQ(grid.TextMatrix(0, 4), "贈券數量");
    EXPECT_EQ(grid.TextMatrix(2, 3), "合計:");
}

TEST(FlexGridTest, CellAlignmentTravelsWithItsRow) {
    FlexGrid grid(1, 3);
    load(grid, {"a", "b", "c"}, {9, 9, 9});
    grid.setCell(flexcpAlignment, 2, 2, 2, 1, flexAlignRightCenter);
    grid.AddItem("new", 1);
    EXPECT_EQ(grid.displayAlignment(3, 1), flexAlignRightCenter);
    EXPECT_EQ(grid.displayAlignment(3, 2), flexAlignRightCenter);
    EXPECT_EQ(grid.displayAlignment(3, 0), flexAlignGeneral);
    EXPECT_EQ(grid.displayAlignment(2, 1), flexAlignGeneral);

    grid.setColAlignment(0, flexAlignCenterCenter);
    EXPECT_EQ(grid.displayAlignment(3, 0), flexAlignCenterCenter);

    // A removed row's formatting does not turn up on a later row.
    grid.RemoveItem(3);
    grid.AddItem("z");
    EXPECT_EQ(grid.displayAlignment(grid.Rows() - 1, 1), flexAlignGeneral);
}

// A row's alignments follow the columns through every size, down to none and back.
TEST(FlexGridTest, CellAlignmentsFollowColumnsDownToNoneAndBack) {
    FlexGrid grid(3, 3);
    grid.setCell(flexcpAlignment, 1, 0, 1, 2, flexAlignRightCenter);
    grid.setCols(0);
    grid.setCols(4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid.displayAlignment(1, c), flexAlignGeneral) << c;
    grid.setCell(flexcpAlignment, 1, 0, 2, 3, flexAlignCenterTop);
    grid.setCols(2);
    grid.setCols(5);
    EXPECT_EQ(grid.displayAlignment(2, 1), flexAlignCenterTop);
    EXPECT_EQ(grid.displayAlignment(2, 4), flexAlignGeneral);
    grid.setCell(flexcpAlignment, 1, 4, 1, 4, flexAlignLeftBottom);
    EXPECT_EQ(grid.displayAlignment(1, 4), flexAlignLeftBottom);
}

TEST(FlexGridTest, ClearEmptiesCellsButKeepsTheGridsShape) {
    FlexGrid grid(1, 7);
    grid.setFormatString("^週日|^週一|^週二|^週三|^週四|^週五|^週六");
    grid.setRows(7);
    grid.setRowData(3, 9);
    grid.setRowHeight(3, 891);
    grid.setColWidth(6, 996);
    grid.setCell(flexcpAlignment, 0, 0, 6, 6, flexAlignRightBottom);
    grid.setTextMatrix(3, 5, "12");
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 7);
    EXPECT_EQ(grid.Cols(), 7);
    for (int r = 0; r < 7; ++r) EXPECT_EQ(rowTexts(grid, r), Texts(7, "")) << r;
    EXPECT_EQ(grid.displayAlignment(0, 0), flexAlignCenterCenter);
    EXPECT_EQ(grid.displayAlignment(3, 5), flexAlignCenterCenter);
    EXPECT_EQ(grid.RowData(3), 9);
    EXPECT_EQ(grid.RowHeight(3), 891);
    EXPECT_EQ(grid.ColWidth(6), 996);
}

TEST(FlexGridTest, RowsAndColsShrinkAndGrowKeepingTheRest) {
    FlexGrid grid(1, 4);
    grid.setFormatString("A|B|C|D");
    load(grid, {"a", "b", "c"}, {9, 9, 9});
    grid.setTextMatrix(1, 3, "d1");
    grid.setIsSelected(3, true);
    grid.setRowHeight(3, 1);
    grid.Select(3, 3);
    grid.setTopRow(3);

    grid.setRows(2);
    EXPECT_EQ(column(grid, 0), (Texts{"A", "a"}));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
    grid.setRows(4);
    EXPECT_EQ(column(grid, 0), (Texts{"A", "a", "", ""}));
    EXPECT_EQ(rowData(grid), (std::vector<int>{0, 9, 0, 0}));
    EXPECT_FALSE(grid.IsSelected(3));
    EXPECT_EQ(grid.RowHeight(3), -1);

    grid.setCols(2);
    EXPECT_EQ(grid.Col(), 1);
    grid.setCols(4);
    EXPECT_EQ(rowTexts(grid, 0), (Texts{"A", "B", "", ""}));
    EXPECT_EQ(rowTexts(grid, 1), (Texts{"a", "", "", ""}));

    grid.setRows(1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(rowTexts(grid, 0), (Texts{"A", "B", "", ""}));
    grid.setFixedCols(2);
    grid.setRows(0);
    grid.setCols(1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.Row(), -1);
}

TEST(FlexGridTest, CurrentCellTextAndTag) {
    FlexGrid grid(7, 7);
    grid.Select(2, 4);
    grid.setText("15");
    EXPECT_EQ(grid.TextMatrix(2, 4), "15");
    EXPECT_EQ(grid.Text(), "15");
    grid.setCol(5);
    EXPECT_EQ(grid.Text(), "");
    grid.setTag("2024/03");
    EXPECT_EQ(grid.Tag(), "2024/03");
}

TEST(FlexGridTest, OutOfRangeIndexesAndValuesRaiseTheControlsErrors) {
    FlexGrid grid(1, 4);
    grid.AddItem("a");
    const struct {
        const char* what;
        std::function<void(FlexGrid&)> call;
        int number;
        const char* description;
    } cases[] = {
        {"TextMatrix row", [](FlexGrid& g) { g.TextMatrix(g.Rows(), 0); }, 381,
         "Subscript out of range"},
        {"TextMatrix col", [](FlexGrid& g) { g.TextMatrix(0, g.Cols()); }, 381,
         "Subscript out of range"},
        {"setTextMatrix", [](FlexGrid& g) { g.setTextMatrix(-1, 0, "x"); }, 381,
         "Subscript out of range"},
        {"RowData", [](FlexGrid& g) { g.RowData(g.Rows()); }, 381, "Subscript out of range"},
        {"ColWidth", [](FlexGrid& g) { g.ColWidth(-1); }, 381, "Subscript out of range"},
        {"AddItem row", [](FlexGrid& g) { g.AddItem("x", g.Rows() + 1); }, 381,
         "Subscript out of range"},
        {"RemoveItem row", [](FlexGrid& g) { g.RemoveItem(g.Rows()); }, 381,
         "Subscript out of range"},
        {"RemoveItem no current",
         [](FlexGrid& g) {
             g.setRow(-1);
             g.RemoveItem();
         },
         381, "Subscript out of range"},
        {"Text no current",
         [](FlexGrid& g) {
             g.setRow(-1);
             g.Text();
         },
         381, "Subscript out of range"},
        {"Cell range", [](FlexGrid& g) { g.setCell(flexcpAlignment, 0, 0, 0, g.Cols(), 4); }, 381,
         "Subscript out of range"},
        {"Row past end", [](FlexGrid& g) { g.setRow(g.Rows()); }, 381, "Invalid Row value"},
        {"Row below -1", [](FlexGrid& g) { g.setRow(-2); }, 381, "Invalid Row value"},
        {"TopRow", [](FlexGrid& g) { g.setTopRow(g.Rows()); }, 381, "Invalid Row value"},
        {"Col past end", [](FlexGrid& g) { g.setCol(g.Cols()); }, 381, "Invalid Col value"},
        {"Rows negative", [](FlexGrid& g) { g.setRows(-1); }, 380, "Invalid property value"},
        {"FixedRows", [](FlexGrid& g) { g.setFixedRows(g.Rows() + 1); }, 380,
         "Invalid property value"},
        {"ColWidth value", [](FlexGrid& g) { g.setColWidth(0, -2); }, 380,
         "Invalid property value"},
        {"Cell value", [](FlexGrid& g) { g.setCell(flexcpAlignment, 0, 0, 0, 0, 10); }, 380,
         "Invalid property value"},
    };
    for (const auto& c : cases) {
        try {
            c.call(grid);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            EXPECT_EQ(e.description(), c.description) << c.what;
        }
        EXPECT_EQ(rowTexts(grid, 1), (Texts{"a", "", "", ""})) << c.what;
        grid.setRow(1);
    }
}

// Logs what it hears, with the row count at that moment, so the order against the change
// itself shows.
class Recorder : public FlexGridObserver {
  public:
    explicit Recorder(const FlexGrid& grid) : grid_(grid) {}
    std::vector<std::string> log;

    void beginReset() override { note("beginReset"); }
    void endReset() override { note("endReset"); }
    void beginInsertRows(int first, int last) override { note("beginInsertRows", first, last); }
    void endInsertRows() override { note("endInsertRows"); }
    void beginRemoveRows(int first, int last) override { note("beginRemoveRows", first, last); }
    void endRemoveRows() override { note("endRemoveRows"); }
    void beginInsertCols(int first, int last) override { note("beginInsertCols", first, last); }
    void endInsertCols() override { note("endInsertCols"); }
    void cellsChanged(int row1, int col1, int row2, int col2) override {
        note("cellsChanged " + std::to_string(row1) + "," + std::to_string(col1), row2, col2);
    }
    void rowFormatChanged(int first, int last) override { note("rowFormat", first, last); }
    void currentChanged() override { note("current"); }

  private:
    void note(const std::string& what, int a = -9, int b = -9) {
        std::string line = what;
        if (a != -9) line += " " + std::to_string(a) + "," + std::to_string(b);
        log.push_back(line + " @" + std::to_string(grid_.Rows()));
    }
    const FlexGrid& grid_;
};

TEST(FlexGridTest, ChangesAreAnnouncedAroundTheChange) {
    FlexGrid grid(1, 2);
    Recorder recorder(grid);
    grid.addObserver(&recorder);
    grid.AddItem("a\tb");
    grid.setTextMatrix(1, 1, "c");
    grid.setRowHeight(1, 1);
    grid.setRow(1);
    grid.RemoveItem(1);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"beginInsertRows 1,1 @1", "endInsertRows @2",
                                                      "cellsChanged 1,1 1,1 @2", "rowFormat 1,1 @2",
                                                      "current @2", "beginRemoveRows 1,1 @2",
                                                      "endRemoveRows @1", "current @1"}));
    grid.removeObserver(&recorder);
    grid.AddItem("x");
    EXPECT_EQ(recorder.log.size(), 8u);
}

TEST(FlexGridTest, RedrawOffGathersALoadIntoOneReset) {
    FlexGrid grid(1, 2);
    grid.AddItem("old");
    Recorder recorder(grid);
    grid.addObserver(&recorder);

    grid.setRedraw(false);
    grid.setRedraw(true);
    EXPECT_TRUE(recorder.log.empty());  // nothing changed, nothing to repaint

    grid.setRedraw(false);
    grid.setRows(grid.FixedRows());
    grid.setCols(12);
    for (int i = 0; i < 1000; ++i) {
        grid.AddItem(std::to_string(i) + "\tx\t");
        grid.setRowData(grid.Rows() - 1, 9);
    }
    grid.setColDataType(0, 8);
    grid.setRowHeight(5, 1);
    grid.setRow(1);
    grid.setTopRow(1);
    EXPECT_FALSE(grid.Redraw());
    grid.setRedraw(true);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"beginReset @2", "endReset @1001"}));
    EXPECT_EQ(grid.TextMatrix(1000, 0), "999");
}

}  // namespace
}  // namespace tv
