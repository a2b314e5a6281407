#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

#include "support/QtTestSupport.h"
#include "ui/FlexGridView.h"

namespace tv {
namespace {

class FlexGridViewTest : public test::GuiTest {};

void fill(FlexGrid& grid) {
    grid.setCols(3);
    grid.setFormatString("營業日期|點單桌次|套餐數量");
    for (int row = 0; row < 200; ++row) grid.AddItem("2024/03/01\t" + std::to_string(row) + "\t1");
}

// A grid filled on a page not shown yet, or on one the user left, must come up laid out as one
// filled on screen: header height, where the rows start, and how far it scrolls.
TEST_F(FlexGridViewTest, FilledWhileHiddenIsLaidOutWhenShown) {
    FlexGridView onScreen;
    onScreen.resize(300, 200);
    onScreen.show();
    fill(onScreen.grid());

    FlexGridView notShownYet, leftAndBack;
    for (FlexGridView* later : {&notShownYet, &leftAndBack}) later->resize(300, 200);
    leftAndBack.show();
    QCoreApplication::processEvents();
    leftAndBack.hide();
    for (FlexGridView* later : {&notShownYet, &leftAndBack}) {
        fill(later->grid());
        later->show();
    }
    QCoreApplication::processEvents();

    EXPECT_GT(onScreen.horizontalHeader()->height(), 0);
    EXPECT_GT(onScreen.verticalScrollBar()->maximum(), 0);
    for (FlexGridView* later : {&notShownYet, &leftAndBack}) {
        EXPECT_EQ(later->horizontalHeader()->geometry(), onScreen.horizontalHeader()->geometry());
        EXPECT_EQ(later->viewport()->geometry(), onScreen.viewport()->geometry());
        EXPECT_EQ(later->verticalScrollBar()->maximum(), onScreen.verticalScrollBar()->maximum());
        EXPECT_EQ(later->horizontalScrollBar()->maximum(),
                  onScreen.horizontalScrollBar()->maximum());
    }
}

}  // namespace
}  // namespace tv
