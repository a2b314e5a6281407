#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <sstream>

#include "app/MainWindowFixture.h"
#include "cli/Cli.h"
#include "forms/fmQryOrder.h"
#include "forms/frmPrint.h"
#include "store/fdMZ7.h"
#include "support/PdfText.h"
#include "ui/ElasticPanel.h"
#include "ui/FlexGridView.h"
#include "ui/VsPrinter.h"

namespace tv {
namespace {

class MainWindowChecksTest : public test::MainWindowTest {
  protected:
    MainWindowChecksTest() {
        buildDemo(db_);
        open(db_);
        ui().txtDateB->setText("2024/03/01");
        ui().txtDateE->setText("2024/03/04");
    }

    std::vector<std::string> gridRows(const FlexGrid& grid) const {
        std::vector<std::string> rows;
        for (int r = 0; r < grid.Rows(); ++r) {
            std::string row;
            for (int c = 0; c < grid.Cols(); ++c) row += (c ? "\t" : "") + grid.TextMatrix(r, c);
            rows.push_back(row);
        }
        return rows;
    }

    // The detail window's fields as the user sees them while it is open.
    struct Shown {
        std::string order, guests, seated, day;
        int lines = -1;
    };
    const Shown& captureDetail() {
        qtHost_.modalActions.push_back([&shown = shown_](QWidget& window) {
            shown.order = window.findChild<QLineEdit*>("txtOrderPID")->text().toStdString();
            shown.guests = window.findChild<QLineEdit*>("txtCustTotal")->text().toStdString();
            shown.seated = window.findChild<QLabel*>("lblOrderTime")->text().toStdString();
            for (QLabel* label : window.findChildren<QLabel*>("lblHead"))
                if (label->property("index").toInt() == 2) shown.day = label->text().toStdString();
            shown.lines = window.findChild<FlexGridView*>("fgOrder")->grid().Rows() - 1;
        });
        return shown_;
    }

    std::filesystem::path db_ = temp_ / "MZ7.MDB";
    Shown shown_;
};

TEST_F(MainWindowChecksTest, SetMealCheckFillsTheGridLikeTheCommandLine) {
    QTest::mouseClick(ui().cmdCK01, Qt::LeftButton);
    const FlexGrid& grid = ui().fg1->grid();
    ASSERT_GT(grid.Rows(), 1);
    EXPECT_EQ(ui().fg1->model()->rowCount(), grid.Rows() - 1);
    EXPECT_TRUE(boxes().boxes.empty());

    std::ostringstream out, err;
    ASSERT_EQ(
        runCli({"setmeal", "--db", db_.string(), "--from", "2024/03/01", "--to", "2024/03/04"}, out,
               err),
        0)
        << err.str();
    std::string expected;
    for (const std::string& row : gridRows(grid)) expected += row + "\n";
    EXPECT_EQ(out.str(), expected);

    ui().chkDiffOnly->setChecked(true);
    QTest::mouseClick(ui().cmdCK01, Qt::LeftButton);
    EXPECT_LT(ui().fg1->grid().Rows(), grid.Rows() + 1);
}

TEST_F(MainWindowChecksTest, GiftCheckRowsMatchTheCommandLine) {
    ui().chkCK02->setChecked(true);
    ui().tabPage->setCurrentIndex(2);
    QTest::mouseClick(ui().cmdCK02, Qt::LeftButton);
    std::ostringstream out, err;
    ASSERT_EQ(runCli({"gift", "--db", db_.string(), "--from", "2024/03/01", "--to", "2024/03/04",
                      "--detail"},
                     out, err),
              0);
    std::string expected;
    for (const std::string& row : gridRows(ui().fg2->grid())) expected += row + "\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(host().mousePointer(), MousePointer::Default);
}

TEST_F(MainWindowChecksTest, DetailOpensTheSelectedOrder) {
    QTest::mouseClick(ui().cmdCK01, Qt::LeftButton);
    FlexGrid& grid = ui().fg1->grid();
    grid.setRow(1);
    const std::string order = grid.TextMatrix(1, 1);
    const Shown& shown = captureDetail();
    QTest::mouseClick(ui().cmdList01, Qt::LeftButton);
    ASSERT_EQ(qtHost_.modalShows, 1);
    EXPECT_EQ(shown.order, order);
    EXPECT_EQ(shown.day, "營業日期:" + grid.TextMatrix(1, 0));
    EXPECT_GT(shown.lines, 0);
    EXPECT_TRUE(shown.seated.starts_with("入座時間:"));
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(MainWindowChecksTest, DetailOfTheOpenDay) {
    // The open day's rows carry no business date; an empty day means the open day.
    const std::string order =
        gConn.Execute("SELECT OrderPID FROM ORDERH WHERE OPDate IS NULL").Fields(0).Value().text();
    const Shown& shown = captureDetail();
    EXPECT_TRUE(fmQryOrder::instance().QryOrder(Variant(order)));
    EXPECT_EQ(shown.order, order);
    EXPECT_EQ(shown.day, "營業日期:" + gOPDate);
    EXPECT_GT(shown.lines, 0);
}

TEST_F(MainWindowChecksTest, DetailButtonsOnHeaderAndTotalRows) {
    QTest::mouseClick(ui().cmdList01, Qt::LeftButton);  // header only: no data row selected
    EXPECT_EQ(ui().elaMsg->caption(), "請先選取要查看的點單..");
    EXPECT_EQ(boxes().beeps, 2);

    QTest::mouseClick(ui().cmdCK02, Qt::LeftButton);  // totals only
    FlexGrid& gifts = ui().fg2->grid();
    ASSERT_GT(gifts.Rows(), 1);
    gifts.setRow(1);
    EXPECT_EQ(gifts.TextMatrix(1, 3), "合計:");
    QTest::mouseClick(ui().cmdList02, Qt::LeftButton);
    EXPECT_EQ(qtHost_.modalShows, 0);
    gifts.setRow(0);
    QTest::mouseClick(ui().cmdList02, Qt::LeftButton);
    EXPECT_EQ(boxes().beeps, 4);
}

TEST_F(MainWindowChecksTest, ADoubleClickOnADateFieldPicksADay) {
    qtHost_.modalActions.push_back([](QWidget& picker) {
        auto* calendar = picker.findChild<FlexGridView*>("fgCal");
        const FlexGrid& grid = calendar->grid();
        for (int r = 1; r < grid.Rows(); ++r)
            for (int c = 0; c < grid.Cols(); ++c)
                if (grid.TextMatrix(r, c) == "7") {
                    const QRect cell = calendar->visualRect(calendar->model()->index(r - 1, c));
                    QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {}, cell.center());
                    return;
                }
    });
    QTest::mouseDClick(ui().txtDateE, Qt::LeftButton);
    EXPECT_EQ(qtHost_.modalShows, 1);
    EXPECT_EQ(ui().txtDateE->text(), "2024/3/7");  // the display form: short date
}

TEST_F(MainWindowChecksTest, PrintShowsThePreviewOfTheGridAsItStands) {
    const auto pdf = temp_ / "fg1.pdf";
    auto exportPreview = [&](QWidget& window) {
        auto& preview = dynamic_cast<frmPrint&>(window);
        EXPECT_EQ(preview.fvHeader, "資料列印");
        preview.vsp().exportPdf(QString::fromStdString(pdf.string()));
    };
    qtHost_.modalActions.push_back(exportPreview);
    QTest::mouseClick(ui().cmdPrint01, Qt::LeftButton);  // an empty grid: the title row only
    ASSERT_EQ(qtHost_.modalShows, 1);
    auto pages = test::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(test::inOrder(pages[0], {"資料列印", "營業日期", "點單桌次", "頁次:1/1"}));

    QTest::mouseClick(ui().cmdCK01, Qt::LeftButton);
    const FlexGrid& grid = ui().fg1->grid();
    qtHost_.modalActions.push_back(exportPreview);
    QTest::mouseClick(ui().cmdPrint01, Qt::LeftButton);
    std::string all;
    for (const std::string& page : test::pdfPages(pdf)) all += page;
    std::vector<std::string> orders;
    for (int row = 1; row < grid.Rows(); ++row) orders.push_back(grid.TextMatrix(row, 1));
    EXPECT_TRUE(test::inOrder(all, orders));
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(MainWindowChecksTest, ABadDateInTheGiftCheckIsReported) {
    ui().txtDateB->setText("someday");
    QTest::mouseClick(ui().cmdCK02, Qt::LeftButton);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_NE(boxes().boxes[0].prompt.find("(fmTorvane_cmdCK02_Click)"), std::string::npos);
    EXPECT_EQ(host().mousePointer(), MousePointer::Default);
}

}  // namespace
}  // namespace tv
