// Adding and deleting grid rows with their status and the running sequence number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/basADOFG.h"
#include "support/GridTexts.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using test::column;
using test::Texts;
using Statuses = std::vector<int>;

Statuses rowData(const FlexGrid& grid) {
    Statuses data;
    for (int r = 0; r < grid.Rows(); ++r) data.push_back(grid.RowData(r));
    return data;
}

class GridEdit : public test::RuntimeTest {
  protected:
    // Title row "名稱|項次", then one row per status: name "rN", sequence N.
    void fill(const Statuses& statuses) {
        grid_.setFormatString("名稱|項次");
        for (size_t i = 0; i < statuses.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            grid_.AddItem("r" + n + "\t" + n + "\t");
            grid_.setRowData(grid_.Rows() - 1, statuses[i]);
            if (statuses[i] == rowstatus::kDeleted) grid_.setRowHeight(grid_.Rows() - 1, 1);
        }
    }

    FlexGrid grid_{1, 2};
};

TEST_F(GridEdit, FGAddItemNumbersTheNewRowAfterTheLiveOnes) {
    fill({9, 9, -1});
    FGAddItem(grid_, 1);
    EXPECT_EQ(grid_.Rows(), 5);
    EXPECT_EQ(grid_.TextMatrix(4, 0), "");
    EXPECT_EQ(grid_.TextMatrix(4, 1), "3");
    EXPECT_EQ(grid_.RowData(4), rowstatus::kAdded);
    EXPECT_EQ(grid_.Row(), 4);
}

TEST_F(GridEdit, FGAddItemWithoutASequenceColumnOrInColumnZero) {
    fill({9});
    FGAddItem(grid_, -1);
    EXPECT_EQ(grid_.TextMatrix(2, 0), "-1");
    FGAddItem(grid_, 0);
    EXPECT_EQ(grid_.TextMatrix(3, 0), "3");
    EXPECT_EQ(rowData(grid_), (Statuses{0, 9, 1, 1}));
}

TEST_F(GridEdit, DeletingAnAddedRowRemovesItAndRenumbersTheRowsBelow) {
    fill({9, 1, 9, 2, 1});
    grid_.setRow(2);
    FGDelItem(grid_, 1);
    EXPECT_EQ(column(grid_, 0), (Texts{"名稱", "r1", "r3", "r4", "r5"}));
    EXPECT_EQ(column(grid_, 1), (Texts{"項次", "1", "2", "3", "4"}));
    EXPECT_EQ(rowData(grid_), (Statuses{0, 9, 2, 2, 1}));
    EXPECT_TRUE(grid_.Redraw());
}

TEST_F(GridEdit, DeletingAStoredRowMarksItAndKeepsEveryNumber) {
    fill({9, 2, 9});
    grid_.setRow(2);
    FGDelItem(grid_, 1);
    EXPECT_EQ(rowData(grid_), (Statuses{0, 9, -1, 9}));
    EXPECT_EQ(grid_.RowHeight(2), 1);
    EXPECT_EQ(column(grid_, 1), (Texts{"項次", "1", "2", "3"}));
    EXPECT_EQ(grid_.Row(), 3);
}

TEST_F(GridEdit, AfterMarkingTheCurrentRowMovesToTheNearestLiveRow) {
    struct Case {
        Statuses statuses;
        int current;
        int expected;
    };
    const std::vector<Case> cases = {
        {{9, 9, -1, 9}, 2, 4},   // the next live row below
        {{9, 9, -1, -1}, 2, 1},  // else the nearest live row above
        {{-1, 9, 9}, 3, 2},
        {{-1, 9}, 2, 0},  // else the title row
        {{9}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.statuses));
        grid_.setRows(1);
        fill(c.statuses);
        grid_.setRow(c.current);
        FGDelItem(grid_, 1);
        EXPECT_EQ(grid_.Row(), c.expected);
        EXPECT_EQ(grid_.RowData(c.current), rowstatus::kDeleted);
    }
}

TEST_F(GridEdit, DeletingARowAlreadyMarkedIsRefusedWithAMessage) {
    fill({9, -1, 9});
    grid_.setRow(2);
    FGDelItem(grid_, 1);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt, "ErrorFGDelItem");
    EXPECT_EQ(host_.boxes[0].style, mb::OKOnly | mb::Question);
    EXPECT_EQ(host_.boxes[0].title, "Torvane");
    EXPECT_EQ(rowData(grid_), (Statuses{0, 9, -1, 9}));
    EXPECT_EQ(grid_.Row(), 2);
}

TEST_F(GridEdit, WithoutASequenceColumnRowsAreMarkedButNotRenumberedNorLeft) {
    fill({1, 9, 9});
    grid_.setRow(2);
    FGDelItem(grid_, -1);
    EXPECT_EQ(rowData(grid_), (Statuses{0, 1, -1, 9}));
    EXPECT_EQ(grid_.Row(), 2);

    grid_.setRow(1);
    FGDelItem(grid_, -1);
    EXPECT_EQ(column(grid_, 1), (Texts{"項次", "2", "3"}));
    EXPECT_TRUE(grid_.Redraw());
}

TEST_F(GridEdit, AGridWithoutDataRowsIsLeftAloneSilently) {
    grid_.setRow(0);
    FGDelItem(grid_, 1);
    EXPECT_EQ(grid_.Rows(), 1);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(GridEdit, ABadSequenceColumnIsReportedAfterTheRowWasMarked) {
    fill({9, 9});
    grid_.setRow(1);
    FGDelItem(grid_, 7);
    EXPECT_EQ(rowData(grid_), (Statuses{0, -1, 9}));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_TRUE(host_.boxes[0].prompt.starts_with("處理程序: (FGDelItem)\r\n"));
    EXPECT_EQ(grid_.Row(), 1);
    EXPECT_TRUE(grid_.Redraw());
}

}  // namespace
}  // namespace tv
