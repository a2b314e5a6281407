#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include "app/MainWindowFixture.h"
#include "app/fmTorvane.h"
#include "data/Ado.h"
#include "data/Globals.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "store/fdMZ7.h"
#include "support/QtTestSupport.h"
#include "ui/ElasticPanel.h"
#include "ui/FlexGridView.h"
#include "ui/FormHelpers.h"
#include "ui/InstanceLock.h"
#include "ui_fmTorvane.h"

namespace tv {
namespace {

using FmTorvaneTest = test::MainWindowTest;

TEST_F(FmTorvaneTest, LoadsHeaderDatesAndControls) {
    EXPECT_EQ(form_->windowTitle(), "fmTorvane");
    const struct {
        const char* name;
        int index;
        const char* text;
    } labels[] = {
        {"lblHead", 0, "Torvane"},   {"lblHead", 1, "資料庫檢查程式"},
        {"lblHead", 2, "2024/3/5"},  // the short date form: the calendar setting is never loaded
        {"Label3", -1, "檢查日期:"}, {"lblPrompt", -1, "Lumora_資料庫檢查程式"},
        {"lblMode", -1, ""},         {"lblStatus", -1, ""},
    };
    for (const auto& l : labels) {
        QWidget* control =
            l.index < 0 ? form_->findChild<QWidget*>(l.name) : controlAt(*form_, l.name, l.index);
        ASSERT_NE(control, nullptr) << l.name;
        EXPECT_EQ(qobject_cast<QLabel*>(control)->text(), QString::fromUtf8(l.text)) << l.name;
    }
    EXPECT_EQ(controlAt(*form_, "lblHead", 1)->toolTip(), "V1.0.0");
    EXPECT_EQ(ui().txtDateB->text(), "2024/03/05");
    EXPECT_EQ(ui().txtDateE->text(), "2024/03/05");
    EXPECT_EQ(ui().txtFile->text(), "C:\\MZ72\\DAT\\MZ7.MDB");
    EXPECT_EQ(ui().tabPage->currentIndex(), 0);
    EXPECT_EQ(ui().tabPage->tabText(2), "檢查龜苓膏贈品卷");
    EXPECT_EQ(ui().cmdExit->text(), "&Z結束");
    for (const char* name : {"cmdCK01", "cmdList01", "cmdPrint01", "chkDiffOnly", "fg1", "cmdCK02",
                             "chkCK02", "cmdList02", "cmdPrint02", "fg2", "elaMsg", "elaSBar"})
        EXPECT_NE(form_->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(FmTorvaneTest, ResultGridsHaveTheirTitlesAndWidths) {
    const struct {
        FlexGridView* view;
        std::vector<std::string> titles;
        std::vector<int> widths;
    } grids[] = {
        {ui().fg1, {"營業日期", "點單桌次", "套餐數量", "項目數量"}, {1400, 1600, 1100, 1100}},
        {ui().fg2,
         {"營業日期", "店代號", "點單桌次", "龜苓膏數量", "贈券數量"},
         {1400, 1100, 1100, 1400, 1400}},
    };
    for (const auto& g : grids) {
        const FlexGrid& grid = g.view->grid();
        ASSERT_EQ(grid.Cols(), static_cast<int>(g.titles.size()));
        EXPECT_EQ(grid.Rows(), 1);
        for (int col = 0; col < grid.Cols(); ++col) {
            EXPECT_EQ(grid.TextMatrix(0, col), g.titles[col]);
            EXPECT_EQ(grid.ColWidth(col), g.widths[col]);
            EXPECT_EQ(grid.displayAlignment(0, col), flexAlignCenterCenter);
            EXPECT_EQ(g.view->model()->headerData(col, Qt::Horizontal).toString().toStdString(),
                      g.titles[col]);
            EXPECT_EQ(g.view->columnWidth(col), (g.widths[col] + 7) / 15);
        }
    }
}

TEST_F(FmTorvaneTest, OpeningAMissingFileTellsTheStatusLine) {
    const auto missing = temp_ / "none" / "MZ7.MDB";
    open(missing);
    EXPECT_EQ(status().toStdString(), "檔案找不到:" + missing.string());
    EXPECT_EQ(boxes().beeps, 2);
    EXPECT_TRUE(boxes().boxes.empty());
    EXPECT_EQ(ui().tabPage->currentIndex(), 1);
    EXPECT_EQ(host().mousePointer(), MousePointer::Default);
}

TEST_F(FmTorvaneTest, OpeningADemoDatabaseLoadsTheBusinessDate) {
    const auto db = temp_ / "MZ7.MDB";
    buildDemo(db);
    open(db);
    EXPECT_TRUE(boxes().boxes.empty());
    EXPECT_EQ(gConn.State(), ado::adStateOpen);
    EXPECT_EQ(gDateQuote, "#");
    EXPECT_EQ(gOPDate, "2024/03/05");
    EXPECT_EQ(ui().tabPage->currentIndex(), 1);
    open(db);  // a second open replaces the connection
    EXPECT_EQ(gConn.State(), ado::adStateOpen);
}

TEST_F(FmTorvaneTest, ABadBusinessDateIsResetAndWritten) {
    const auto db = temp_ / "MZ7.MDB";
    buildDemo(db);
    {
        Connection conn;
        conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.string());
        conn.Execute("UPDATE xxPARAM SET ParamValue = 'garbage' WHERE ParamID = 'OPDATE'");
    }
    open(db);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(boxes().boxes[0].prompt, "營業日期設定錯誤\r\n重設為: 2024/03/05");
    Recordset rs = gConn.Execute("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'");
    EXPECT_EQ(rs.Fields(0).Value().text(), "2024/03/05");
}

TEST_F(FmTorvaneTest, OpeningAFileThatIsNoDatabaseSaysConnectionFailed) {
    const auto file = temp_ / "notes.txt";
    test::writeFile(file, "just text, no database");
    open(file);
    ASSERT_EQ(boxes().boxes.size(), 2u);
    EXPECT_NE(boxes().boxes[0].prompt.find("(ConnectMDB)"), std::string::npos);
    EXPECT_EQ(boxes().boxes[1].prompt.rfind("連線失敗!\r\nProvider=Microsoft.Jet.OLEDB.4.0;", 0),
              0u);
    EXPECT_EQ(ui().tabPage->currentIndex(), 1);
}

TEST_F(FmTorvaneTest, BrowseKeepsTheLastPickOnCancel) {
    QStringList picks = {"", "/data/a.mdb", ""};
    form_->openFileDialog = [&](QWidget*, const QString& filter) {
        EXPECT_EQ(filter, "txt檔案(*.txt);;All Files (*.*)");
        return picks.takeFirst();
    };
    const QString start = ui().txtFile->text();
    QTest::mouseClick(ui().cmdSelectFile, Qt::LeftButton);
    EXPECT_EQ(ui().txtFile->text(), start);
    QTest::mouseClick(ui().cmdSelectFile, Qt::LeftButton);
    EXPECT_EQ(ui().txtFile->text(), "/data/a.mdb");
    ui().txtFile->setText("typed over");
    QTest::mouseClick(ui().cmdSelectFile, Qt::LeftButton);
    EXPECT_EQ(ui().txtFile->text(), "/data/a.mdb");
}

TEST_F(FmTorvaneTest, StatusLineClearsOnClickAndPageSwitch) {
    ui().elaMsg->setCaption("x");
    QTest::mouseClick(ui().elaMsg, Qt::LeftButton);
    EXPECT_EQ(status(), "");
    ui().elaMsg->setCaption("x");
    ui().tabPage->setCurrentIndex(2);
    EXPECT_EQ(status(), "");
}

TEST_F(FmTorvaneTest, ExitAsksAndNoKeepsTheWindow) {
    form_->show();
    boxes().answers = {mb::No};
    QCloseEvent close;
    QCoreApplication::sendEvent(form_.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(form_->isVisible());
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_EQ(boxes().boxes[0].prompt, "確定要離開嗎?");
    EXPECT_EQ(boxes().boxes[0].style, mb::YesNo | mb::Information);

    boxes().answers = {mb::Yes};
    QTest::mouseClick(ui().cmdExit, Qt::LeftButton);
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(FmTorvaneTest, RepaintFlashesThePrompt) {
    form_->show();
    QTRY_VERIFY_WITH_TIMEOUT(boxes().pausedMs >= 800, 2000);
}

TEST(TorvaneProgramTest, ASecondCopyEndsAtOnce) {
    test::TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    ASSERT_TRUE(acquireInstanceLock("torvane"));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(TORVANE_BINARY_DIR "/src/torvane", {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

}  // namespace
}  // namespace tv
