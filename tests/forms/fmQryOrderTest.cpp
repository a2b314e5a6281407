/*
 * Tests the order lookup window fmQryOrder against a new store database whose ORDERH headers and
 * ORDERI lines are seeded from kStoreRows. The fixture connects the global connection and sets the
 * open day, the user and the program version before it builds the form, because the form reads
 * them when it loads. Each test queues actions with then(), which run while the form is shown
 * modally. It then calls QryOrder, QryReturn, POSReturn or the display helpers. Afterwards it
 * checks the grid, the SQL left in gSQL, the form's Tag and any message boxes that were raised.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/Ado.h"
#include "data/Globals.h"
#include "data/basADODB.h"
#include "forms/fmQryOrder.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "store/fdMZ7.h"
#include "support/QtTestSupport.h"
#include "ui/ElasticPanel.h"
#include "ui/FlexGridView.h"
#include "ui/FormHelpers.h"

namespace tv {
namespace {

using test::Action;
using test::child;

// The window's controls, found by their names.
struct Controls {
    // Looks up every control once by its object name. The pointers point into form_, so open()
    // rebuilds this struct whenever it recreates the form.
    explicit Controls(QWidget& form)
        : elaHead(child<ElasticPanel>(form, "elaHead")),
          elaMain(child<ElasticPanel>(form, "elaMain")),
          elaSBar(child<ElasticPanel>(form, "elaSBar")),
          elaMsg(child<ElasticPanel>(form, "elaMsg")),
          Label1(child<QLabel>(form, "Label1")),
          Label2(child<QLabel>(form, "Label2")),
          lbl(child<QLabel>(form, "lbl")),
          lblOrderTime(child<QLabel>(form, "lblOrderTime")),
          lblStatus(child<QLabel>(form, "lblStatus")),
          lblMode(child<QLabel>(form, "lblMode")),
          txtOrderPID(child<QLineEdit>(form, "txtOrderPID")),
          txtCustTotal(child<QLineEdit>(form, "txtCustTotal")),
          txtOrderAmt(child<QLineEdit>(form, "txtOrderAmt")),
          cmdReturn(child<QPushButton>(form, "cmdReturn")),
          cmdPOSreturn(child<QPushButton>(form, "cmdPOSreturn")),
          cmdCancel(child<QPushButton>(form, "cmdCancel")),
          cmdExit(child<QPushButton>(form, "cmdExit")),
          fgOrder(child<FlexGridView>(form, "fgOrder")) {}
    ElasticPanel *elaHead, *elaMain, *elaSBar, *elaMsg;
    QLabel *Label1, *Label2, *lbl, *lblOrderTime, *lblStatus, *lblMode;
    QLineEdit *txtOrderPID, *txtCustTotal, *txtOrderAmt;
    QPushButton *cmdReturn, *cmdPOSreturn, *cmdCancel, *cmdExit;
    FlexGridView* fgOrder;
};

// Order 0105 on the open day (no business date), stamped with the open day, and on the closed
// 4 March; order A'1 on the open day with empty values and no lines. Rows go in out of time
// order; the open-day line entered last belongs to the 18:20 round.
const char* const kStoreRows[] = {
    "INSERT INTO ORDERH (OPDate, OrderPID, CustTotal, OrderAmt, FileDate) "
    "VALUES (NULL, '0105', 4, 1250, #2024/03/05 18:05:00#)",
    "INSERT INTO ORDERH (OPDate, OrderPID, CustTotal, OrderAmt, FileDate) "
    "VALUES (#2024/03/04#, '0105', 2, 300, #2024/03/04 12:10:30#)",
    "INSERT INTO ORDERH (OPDate, OrderPID, CustTotal, OrderAmt, FileDate) "
    "VALUES (#2024/03/05#, '0105', 9, 999, #2024/03/05 09:00:00#)",
    "INSERT INTO ORDERH (OPDate, OrderPID, CustTotal, OrderAmt, FileDate) "
    "VALUES (NULL, 'A''1', NULL, NULL, NULL)",
    "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, PriceCap, Price, Qty, "
    "Amt, KPort, Remark, KPMark, TypeNo, POSID, PriceType, ItemType) VALUES "
    "(NULL, '0105', '18:05:00', 2, 'Rice', 'Small', 50, 1, 50, 'K2', 'no salt', 'KP01', 3, "
    "'P01', '2', 'A1')",
    "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, PriceCap, Price, Qty, "
    "Amt, KPort, Remark, KPMark, TypeNo, POSID, PriceType, ItemType) VALUES "
    "(NULL, '0105', '18:05:00', 1, 'Tea', 'Large', 120, 2, 240, 'K1', NULL, 'KP01', 12, "
    "'P01', '1', 'A1')",
    "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, PriceCap, Price, Qty, "
    "Amt, KPort, Remark, KPMark, TypeNo, POSID, PriceType, ItemType) VALUES "
    "(NULL, '0105', '18:20:00', 1, 'Soup', 'Bowl', 80, 1, 80, 'K1', NULL, 'KP02', 5, "
    "'P02', '1', 'S1')",
    "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, PriceCap, Price, Qty, "
    "Amt, KPort, Remark, KPMark, TypeNo, POSID, PriceType, ItemType) VALUES "
    "(#2024/03/05#, '0105', '17:00:00', 1, 'Cake', 'Slice', 60, 1, 60, 'K3', NULL, 'KP00', 7, "
    "'P01', '1', 'A1')",
    "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, PriceCap, Price, Qty, "
    "Amt, KPort, Remark, KPMark, TypeNo, POSID, PriceType, ItemType) VALUES "
    "(#2024/03/04#, '0105', '12:10:00', 2, 'Tea, iced', 'Small', 0, 1, 0, 'K1', NULL, 'KP09', "
    "12, 'P03', '2', 'A1')",
    "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, PriceCap, Price, Qty, "
    "Amt, KPort, Remark, KPMark, TypeNo, POSID, PriceType, ItemType) VALUES "
    "(#2024/03/04#, '0105', '12:10:00', 1, 'Noodles', 'Large', 150, 2, 300, 'K2', NULL, "
    "'KP09', 4, 'P03', '1', 'S1')",
};

// Each test gets its own database file under temp_, its own connection and its own form.
class FmQryOrderTest : public test::GuiTest {
  protected:
    // The order matters: the database must exist and be connected before SetDBType and the inserts
    // run. gOPDate, gUserID and the version must be set before open(), because the form's header
    // and status captions ("營業日:2024/03/05", "mgr", "V.2.3.4") take them at load.
    FmQryOrderTest() {
        createStoreDatabase(db_);
        ConnectMDB(Variant(db_.string()), gConn);
        SetDBType();
        for (const char* sql : kStoreRows) gConn.Execute(sql);
        gOPDate = "2024/03/05";
        gUserID = "mgr";
        app().major = 2;
        app().minor = 3;
        app().revision = 4;
        open();
    }
    // The form is destroyed before gConn is replaced, so it never outlives the connection it
    // queried. gOPDate is cleared so the open day does not leak into other tests.
    ~FmQryOrderTest() override {
        form_.reset();
        gConn = Connection();
        gOPDate.clear();
    }

    void open() {
        form_ = std::make_unique<fmQryOrder>();
        controls_ = std::make_unique<Controls>(*form_);
    }
    Controls& ui() { return *controls_; }
    FlexGrid& grid() { return ui().fgOrder->grid(); }
    QString status() { return ui().elaMsg->caption(); }
    // lblHead is a control array; index picks its element, and the element is read as a label.
    std::string lblHead(int index) {
        return qobject_cast<QLabel*>(controlAt(*form_, "lblHead", index))->text().toStdString();
    }

    // The cells of a grid row joined by "|".
    std::string rowText(int row) {
        // An empty cell still adds its separator. For example, Tea's NULL Remark gives
        // "...|K1||KP01|...".
        std::string text;
        for (int col = 0; col < grid().Cols(); ++col)
            text += (col ? "|" : "") + grid().TextMatrix(row, col);
        return text;
    }
    std::vector<std::string> itemNames() {
        std::vector<std::string> names;
        // Starts at row 1 to skip the title row, and reads column 2, which holds the item name in
        // the query layout.
        for (int row = 1; row < grid().Rows(); ++row) names.push_back(grid().TextMatrix(row, 2));
        return names;
    }
    void clickRow(int row, int col = 2) {
        // Grid row 0 is the title row, which the view shows as its header, so grid row n is model
        // row n-1. The click lands on the cell's centre; the default column 2 is the item name.
        const QRect cell = ui().fgOrder->visualRect(ui().fgOrder->model()->index(row - 1, col));
        QTest::mouseClick(ui().fgOrder->viewport(), Qt::LeftButton, {}, cell.center());
    }
    std::vector<std::string> visibleButtons() {
        std::vector<std::string> names;
        // The order is fixed (return, POS return, cancel, exit), so tests can compare whole lists.
        // isHidden reports an explicit hide even while the form itself is not on screen.
        for (QPushButton* button :
             {ui().cmdReturn, ui().cmdPOSreturn, ui().cmdCancel, ui().cmdExit})
            if (!button->isHidden()) names.push_back(button->objectName().toStdString());
        return names;
    }
    // The action is queued on the test host and receives the window when the form is next shown
    // modally. Most actions end that showing with a button or a key.
    void then(Action action) { qtHost_.modalActions.push_back(std::move(action)); }
    Action leave() {
        // Esc is sent to the grid, because the grid is where focus sits while the form is shown.
        return [this](QWidget&) { QTest::keyClick(ui().fgOrder, Qt::Key_Escape); };
    }

    // temp_ comes from GuiTest, so each test writes its own copy of the database.
    std::filesystem::path db_ = temp_ / "MZ7.MDB";
    std::unique_ptr<fmQryOrder> form_;
    std::unique_ptr<Controls> controls_;
};

TEST_F(FmQryOrderTest, LoadsControlsCaptionsAndTheLineGrid) {
    // Sizes are in pixels and are checked right after construction, before any query lays out the
    // grid.
    EXPECT_EQ(form_->size(), QSize(733, 547));
    EXPECT_EQ(ui().elaHead->height(), 33);
    EXPECT_EQ(ui().elaSBar->height(), 37);
    EXPECT_EQ(ui().fgOrder->size(), QSize(710, 387));
    EXPECT_EQ(lblHead(0), "QryOrder");
    EXPECT_EQ(lblHead(1), "點單查詢");
    EXPECT_EQ(lblHead(2), "營業日:2024/03/05");
    EXPECT_EQ(controlAt(*form_, "lblHead", 1)->toolTip(), "V2.3.4");
    EXPECT_EQ(status(), "V.2.3.4");
    EXPECT_EQ(ui().lblStatus->text(), "mgr");
    EXPECT_EQ(ui().lblStatus->toolTip().toStdString(), db_.string());
    EXPECT_EQ(ui().lblMode->text(), "");
    EXPECT_EQ(ui().elaMain->align(), 5);
    const struct {
        QWidget* control;
        const char* caption;
    } captions[] = {
        {ui().Label2, "桌次:"},           {ui().Label1, "人數:"},
        {ui().lbl, "消費金額:"},          {ui().lblOrderTime, "入座時間:"},
        {ui().cmdCancel, "離開"},         {ui().cmdExit, "&Z結束"},
        {ui().cmdReturn, "選定菜式退菜"}, {ui().cmdPOSreturn, "選定菜式退單"},
    };
    for (const auto& c : captions) {
        // The caption table mixes labels and buttons, so the text is read through whichever cast
        // succeeds.
        const QString text = qobject_cast<QLabel*>(c.control)
                                 ? qobject_cast<QLabel*>(c.control)->text()
                                 : qobject_cast<QPushButton*>(c.control)->text();
        EXPECT_EQ(text.toStdString(), c.caption) << c.control->objectName().toStdString();
    }
    EXPECT_TRUE(ui().cmdReturn->isHidden());
    EXPECT_TRUE(ui().cmdPOSreturn->isHidden());
    // All three header fields are display only and use the shared read-only background colour.
    for (QLineEdit* field : {ui().txtOrderPID, ui().txtCustTotal, ui().txtOrderAmt}) {
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->palette().color(QPalette::Base), kReadOnlyBack);
    }
    const char* titles[] = {"時間", "項次",   "菜式名稱", "價別",     "單價", "數量",
                            "金額", "送廚別", "備註",     "送廚單號", "類別", "點單人員"};
    // Before any query the grid holds only its title row with 12 columns. Only columns 1 (項次) and
    // 3 (價別) are centred.
    ASSERT_EQ(grid().Cols(), 12);
    EXPECT_EQ(grid().Rows(), 1);
    for (int col = 0; col < 12; ++col) {
        EXPECT_EQ(grid().TextMatrix(0, col), titles[col]);
        EXPECT_EQ(grid().ColAlignment(col),
                  col == 1 || col == 3 ? flexAlignCenterCenter : flexAlignGeneral);
    }
}

TEST_F(FmQryOrderTest, ShowsTheOpenDayOrderWhenNoDayIsGiven) {
    // An empty day and a day equal to gOPDate's text must both select the open day's rows.
    for (const Variant& day : {Variant(), Variant("2024/03/05")}) {
        SCOPED_TRACE(day.text());
        std::vector<std::string> shownButtons;
        then([&](QWidget& window) {
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.windowTitle(), "");
            shownButtons = visibleButtons();
            EXPECT_EQ(ui().txtOrderPID->text(), "0105");
            EXPECT_EQ(ui().txtCustTotal->text(), "4");
            EXPECT_EQ(ui().txtOrderAmt->text(), "1250");
            EXPECT_EQ(ui().lblOrderTime->text(), "入座時間:18:05");
            EXPECT_EQ(lblHead(2), "營業日期:2024/03/05");
            EXPECT_EQ(status(), "點單總項次數: 3");
            ui().cmdCancel->click();
        });
        // QryOrder returns true once the queued action has closed the window with 離開.
        EXPECT_TRUE(form_->QryOrder(Variant("0105"), day));
        EXPECT_TRUE(form_->isHidden());
        // In query mode, neither return button is shown.
        EXPECT_EQ(shownButtons, std::vector<std::string>{"cmdCancel"});
        // The rows stamped with the open day are not its rows: only the NULL test is used.
        ASSERT_EQ(grid().Rows(), 4);
        EXPECT_EQ(rowText(1), "18:05:00|1|Tea|Large|120|2|240|K1||KP01|12|P01");
        EXPECT_EQ(rowText(2), "18:05:00|2|Rice|Small|50|1|50|K2|no salt|KP01|3|P01");
        EXPECT_EQ(rowText(3), "18:20:00|1|Soup|Bowl|80|1|80|K1||KP02|5|P02");
        // Each line row carries RowData 9 in this layout. The current row ends on the last line.
        for (int row = 1; row < 4; ++row) EXPECT_EQ(grid().RowData(row), 9);
        EXPECT_EQ(grid().Row(), 3);
        EXPECT_EQ(gPrompt, "點單總項次數: 3");
        // The comparison is exact, so the doubled spaces in the generated SQL are part of the
        // expected text. Lines are ordered by OrderTime, then ListNo, which puts Tea (ListNo 1)
        // before Rice (ListNo 2) at 18:05.
        EXPECT_EQ(gSQL,
                  "SELECT  OrderTime, ListNo, ItemName, PriceCap  , Price, Qty, Amt, KPort, "
                  "Remark, KPMark, TypeNo, POSID  FROM ORDERI WHERE OPDate is NULL   AND ORDERPID "
                  "= '0105' ORDER BY OrderTime , ListNo");
    }
    // There is one modal showing per loop pass, and no message box is raised for a header that
    // exists.
    EXPECT_EQ(qtHost_.modalShows, 2);
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FmQryOrderTest, ShowsAClosedDayOrderByItsBusinessDate) {
    then([&](QWidget&) {
        EXPECT_EQ(ui().txtCustTotal->text(), "2");
        EXPECT_EQ(ui().txtOrderAmt->text(), "300");
        EXPECT_EQ(ui().lblOrderTime->text(), "入座時間:12:10");
        EXPECT_EQ(lblHead(2), "營業日期:2024/3/4");
        EXPECT_EQ(status(), "點單總項次數: 2");
    });
    // The check screens hand over the day in the short date form.
    EXPECT_TRUE(form_->QryOrder(Variant("0105"), Variant("2024/3/4")));
    // Both lines are at 12:10:00, so ListNo decides the order: Noodles (1) comes before 'Tea,
    // iced' (2), although they were inserted the other way round.
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Noodles", "Tea, iced"}));
    // The short date "2024/3/4" reaches the SQL as a full date literal with a zero time.
    EXPECT_EQ(gSQL,
              "SELECT  OrderTime, ListNo, ItemName, PriceCap  , Price, Qty, Amt, KPort, Remark, "
              "KPMark, TypeNo, POSID  FROM ORDERI WHERE OPDate = #2024/03/04 00:00:00#   AND "
              "ORDERPID = '0105' ORDER BY OrderTime , ListNo");

    // A stamped open day read as a closed one (its text differs from gOPDate's).
    then([&](QWidget&) { EXPECT_EQ(ui().txtCustTotal->text(), "9"); });
    // "2024/3/5" and "2024/03/05" name the same day but differ as text. Only the header stamped
    // with that date (CustTotal 9) and its single Cake line are found.
    EXPECT_TRUE(form_->QryOrder(Variant("0105"), Variant("2024/3/5")));
    EXPECT_EQ(itemNames(), std::vector<std::string>{"Cake"});
}

TEST_F(FmQryOrderTest, QuotesTheOrderNumberAndShowsEmptyValues) {
    // With this amount format, OrderAmt is shown formatted. A NULL amount shows "0.00", a NULL
    // CustTotal shows "0" and a NULL FileDate leaves the seating time empty.
    gAmtFmt = "#,##0.00";
    then([&](QWidget&) {
        EXPECT_EQ(ui().txtOrderPID->text(), "A'1");
        EXPECT_EQ(ui().txtCustTotal->text(), "0");
        EXPECT_EQ(ui().txtOrderAmt->text(), "0.00");
        EXPECT_EQ(ui().lblOrderTime->text(), "入座時間:");
        EXPECT_EQ(status(), "點單總項次數: 0");
    });
    EXPECT_TRUE(form_->QryOrder(Variant("  A'1 ")));
    // An order with no lines leaves the title row and all 12 columns in place.
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(grid().Cols(), 12);
    EXPECT_EQ(grid().TextMatrix(0, 2), "菜式名稱");
    EXPECT_NE(gSQL.find("ORDERPID = 'A''1' ORDER BY"), std::string::npos) << gSQL;

    // 1250 under "#,##0.00" shows as "1,250.00".
    then([&](QWidget&) { EXPECT_EQ(ui().txtOrderAmt->text(), "1,250.00"); });
    EXPECT_TRUE(form_->QryOrder(Variant("0105")));
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FmQryOrderTest, AnOrderWithoutHeaderIsReportedAndNotShown) {
    // Neither call finds a header: 9999 does not exist, and 0105 has no header dated 2024/01/01.
    // The window is not shown, and each call raises one message box.
    EXPECT_FALSE(form_->QryOrder(Variant("9999")));
    EXPECT_FALSE(form_->QryOrder(Variant("0105"), Variant("2024/01/01")));
    EXPECT_EQ(qtHost_.modalShows, 0);
    ASSERT_EQ(boxes().boxes.size(), 2u);
    // The box names the procedure that failed and carries the code 3021.
    EXPECT_NE(boxes().boxes[0].prompt.find("處理程序: (fmQryOrder_QryOrder)"), std::string::npos)
        << boxes().boxes[0].prompt;
    EXPECT_NE(boxes().boxes[0].prompt.find("3021"), std::string::npos) << boxes().boxes[0].prompt;
}

TEST_F(FmQryOrderTest, CloseBoxAndExitOnlyHideTheWindow) {
    then([&](QWidget& window) {
        // The close is refused, so close() returns false. The status strip is cleared on the way
        // out, just as with 結束.
        EXPECT_FALSE(window.close());  // the close is turned into a hide
        EXPECT_TRUE(window.isHidden());
        EXPECT_EQ(status(), "");
    });
    EXPECT_TRUE(form_->QryOrder(Variant("0105")));
    then([&](QWidget& window) {
        EXPECT_EQ(status(), "點單總項次數: 3");
        ui().cmdExit->click();
        EXPECT_TRUE(window.isHidden());
        EXPECT_EQ(status(), "");
    });
    EXPECT_TRUE(form_->QryOrder(Variant("0105")));
    // The third way out is Esc on the grid. Each of the three calls counts as one modal showing,
    // and the form ends hidden.
    then(leave());
    EXPECT_TRUE(form_->QryOrder(Variant("0105")));
    EXPECT_EQ(qtHost_.modalShows, 3);
    EXPECT_TRUE(form_->isHidden());
}

TEST_F(FmQryOrderTest, ClicksToggleRowMarksAndTheStatusStripClears) {
    then([&](QWidget&) {
        // A click toggles a row's mark. Clicking row 3 and then row 2 in column 5 shows that any
        // column toggles: it unmarks 2 and leaves 3 marked.
        clickRow(2);
        EXPECT_TRUE(grid().IsSelected(2));
        clickRow(3);
        clickRow(2, 5);
        EXPECT_FALSE(grid().IsSelected(2));
        EXPECT_TRUE(grid().IsSelected(3));
        EXPECT_FALSE(grid().IsSelected(1));
        // A click on the status strip clears its text.
        QTest::mouseClick(ui().elaMsg, Qt::LeftButton);
        EXPECT_EQ(status(), "");
    });
    EXPECT_TRUE(form_->QryOrder(Variant("0105")));
    // The marks are still on the grid after the window has left.
    EXPECT_TRUE(grid().IsSelected(3));
}

TEST_F(FmQryOrderTest, LastLineIsCurrentInViewAndColumnsFitTheirContents) {
    const std::string longName = "Braised pork belly with preserved mustard greens";
    gConn.Execute("INSERT INTO ORDERH (OPDate, OrderPID) VALUES (NULL, '0300')");
    for (int i = 1; i <= 40; ++i) {
        gConn.Execute(
            "INSERT INTO ORDERI (OPDate, OrderPID, OrderTime, ListNo, ItemName, Qty) "
            "VALUES (NULL, '0300', '19:00:00', " +
            std::to_string(i) + ", '" + (i == 20 ? longName : "Tea") + "', 1)");
    }
    bool lastRowShown = false;
    int firstShownRow = -1;
    then([&](QWidget&) {
        // Pending layout events are processed first, so the widths and the scroll position are
        // measured after the form has settled.
        QCoreApplication::processEvents();
        FlexGridView& view = *ui().fgOrder;
        const QRect last = view.visualRect(view.model()->index(39, 0));
        lastRowShown = view.viewport()->rect().contains(last);
        firstShownRow = view.rowAt(0);
        EXPECT_GE(view.columnWidth(2),
                  view.fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
        // Widths are kept in twips on the grid and converted to pixels with rounding, 15 twips per
        // pixel. For example, a ColWidth of 3000 gives (3000+7)/15 = 200 pixels.
        EXPECT_EQ(view.columnWidth(2), (grid().ColWidth(2) + 7) / 15);
        EXPECT_LT(view.columnWidth(1), view.columnWidth(2));
    });
    EXPECT_TRUE(form_->QryOrder(Variant("0300")));
    // The last line is current and is also the top row. The view has therefore scrolled: more than
    // ten rows lie above the first one shown.
    EXPECT_EQ(grid().Row(), 40);
    EXPECT_EQ(grid().TopRow(), 40);
    EXPECT_TRUE(lastRowShown);
    EXPECT_GT(firstShownRow, 10);
}

TEST_F(FmQryOrderTest, DishReturnShowsOpenAndStampedLinesAndHandsBackTheMarks) {
    std::vector<std::string> shownButtons;
    then([&](QWidget&) {
        shownButtons = visibleButtons();
        EXPECT_EQ(lblHead(2), "營業日期:2024/03/05");
        // In dish return mode, the status adds a prompt to mark several items. The Tag stays empty
        // while the window is shown.
        EXPECT_EQ(status(), "點單總項次數: 4, 請點選要退菜的項目(可多選)");
        EXPECT_EQ(form_->Tag(), "");
        clickRow(1);
        clickRow(3);
        ui().cmdReturn->click();
    });
    EXPECT_TRUE(form_->QryReturn(Variant("0105")));
    EXPECT_EQ(shownButtons, (std::vector<std::string>{"cmdReturn", "cmdCancel"}));
    EXPECT_EQ(form_->Tag(), "R");
    // Return mode also lists lines stamped with the open day, so Cake (17:00) comes first. It
    // sorts ahead of the 18:05 lines.
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Cake", "Tea", "Rice", "Soup"}));
    EXPECT_TRUE(grid().IsSelected(1));
    EXPECT_FALSE(grid().IsSelected(2));
    EXPECT_TRUE(grid().IsSelected(3));
    // The marks are grid marks rather than Qt selections, so the view has selection turned off in
    // this mode.
    EXPECT_EQ(ui().fgOrder->selectionMode(), QAbstractItemView::NoSelection);
    // This mode puts ORDERPID first and accepts either a NULL OPDate or the open day as a date
    // literal.
    EXPECT_EQ(gSQL,
              "SELECT  OrderTime, ListNo, ItemName, PriceCap  , Price, Qty, Amt, KPort, Remark, "
              "KPMark, TypeNo, POSID  FROM ORDERI WHERE ORDERPID = '0105'   AND (OPDate is NULL "
              "OR OPDate = #2024/03/05 00:00:00#) ORDER BY OrderTime , ListNo");

    // Leaving with 離開 after marking lines chooses nothing.
    then([&](QWidget&) {
        clickRow(2);
        ui().cmdCancel->click();
    });
    // 離開 returns false and leaves Tag empty, even though a row was marked.
    EXPECT_FALSE(form_->QryReturn(Variant("0105")));
    EXPECT_EQ(form_->Tag(), "");
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FmQryOrderTest, PosReturnHandsBackTheChosenOpenDayLine) {
    std::vector<std::string> shownButtons;
    then([&](QWidget& window) {
        shownButtons = visibleButtons();
        EXPECT_EQ(status(), "點單總項次數: 3");
        // The title row current: nothing is chosen and the window stays.
        grid().Select(0, 0);
        ui().cmdPOSreturn->click();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(form_->Tag(), "");
        clickRow(1, 4);
        ui().cmdPOSreturn->click();
        EXPECT_TRUE(window.isHidden());
    });
    EXPECT_TRUE(form_->POSReturn(Variant("0105")));
    EXPECT_EQ(shownButtons, (std::vector<std::string>{"cmdPOSreturn", "cmdCancel"}));
    // The Tag joins RETURN, the order number, TypeNo, ItemName, PriceCap, Qty and Amt of the
    // current line. For Tea this gives 12, Large, 2 and 240.
    EXPECT_EQ(form_->Tag(), "RETURN,0105,12,Tea,Large,2,240");
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"Tea", "Rice", "Soup"}));
    // POS return works on one current line, so the view uses single selection.
    EXPECT_EQ(ui().fgOrder->selectionMode(), QAbstractItemView::SingleSelection);

    // Esc leaves with nothing; the tag of the earlier choice is cleared by the new call.
    then(leave());
    // Esc returns false, and the earlier choice's Tag is cleared at the start of the call.
    EXPECT_FALSE(form_->POSReturn(Variant("0105")));
    EXPECT_EQ(form_->Tag(), "");

    // A value holding "," goes in unquoted: the record then has more than seven fields.
    gConn.Execute("UPDATE ORDERI SET ItemName = 'Tea, iced' WHERE ItemName = 'Tea'");
    then([&](QWidget&) {
        clickRow(1);
        ui().cmdPOSreturn->click();
    });
    EXPECT_TRUE(form_->POSReturn(Variant("0105")));
    // The comma inside 'Tea, iced' splits the item name into two fields of the record.
    EXPECT_EQ(form_->Tag(), "RETURN,0105,12,Tea, iced,Large,2,240");

    // The query mode that follows hides the return buttons again; the tag stays.
    then([&](QWidget&) { shownButtons = visibleButtons(); });
    EXPECT_TRUE(form_->QryOrder(Variant("0105")));
    EXPECT_EQ(shownButtons, std::vector<std::string>{"cmdCancel"});
    // QryOrder neither sets nor clears the Tag.
    EXPECT_EQ(form_->Tag(), "RETURN,0105,12,Tea, iced,Large,2,240");
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FmQryOrderTest, ReturnModesReportAMissingOrderWithTheirTags) {
    // Only headers with a NULL OPDate are deleted. This removes A'1 and the open-day 0105, while
    // the stamped 0105 headers remain.
    gConn.Execute("DELETE FROM ORDERH WHERE OPDate IS NULL");
    EXPECT_FALSE(form_->QryReturn(Variant("A'1")));
    EXPECT_FALSE(form_->POSReturn(Variant("0105")));  // only a stamped header is left
    EXPECT_EQ(qtHost_.modalShows, 0);
    ASSERT_EQ(boxes().boxes.size(), 2u);
    // Each return mode names its own procedure in its message box.
    EXPECT_NE(boxes().boxes[0].prompt.find("(fmQryOrder_QryReturn)"), std::string::npos);
    EXPECT_NE(boxes().boxes[1].prompt.find("(fmQryOrder_POSReturn)"), std::string::npos);
}

TEST_F(FmQryOrderTest, OrderEntryLayoutListsLinesAndTheLastRound) {
    // The extra row shows that DispOrderI clears the grid before filling it: 4 rows remain, not 5.
    grid().AddItem("old");
    form_->DispOrderI(Variant("0105"));
    ASSERT_EQ(grid().Rows(), 4);
    // The order entry layout reads ListNo, ItemName, "價格-" plus PriceType, Qty, Amt, Price,
    // PriceType, ItemType, TypeNo and KPort, followed by two empty cells. RowData is 0 here.
    EXPECT_EQ(rowText(1), "1|Tea|價格-1|2|240|120|1|A1|12|K1||");
    EXPECT_EQ(rowText(2), "2|Rice|價格-2|1|50|50|2|A1|3|K2||");
    EXPECT_EQ(rowText(3), "1|Soup|價格-1|1|80|80|1|S1|5|K1||");
    for (int row = 1; row < 4; ++row) EXPECT_EQ(grid().RowData(row), 0);
    // CalcTotal sums column 4 (Amt): 240 + 50 + 80 = 370.
    EXPECT_EQ(form_->CalcTotal(), 370);

    // The line entered last is the soup: its round is appended below the rows there.
    form_->DispLastOrderI(Variant("0105"));
    ASSERT_EQ(grid().Rows(), 5);
    EXPECT_EQ(rowText(4), "1|Soup|價格-1|1|80|80|1|S1|5|K1||");
    // An order without lines appends nothing.
    form_->DispLastOrderI(Variant("9999"));
    EXPECT_EQ(grid().Rows(), 5);
    EXPECT_EQ(gSQL,
              "SELECT * FROM ORDERI WHERE OPDate is NULL    AND ORDERPID = '9999' ORDER BY RNo "
              "Desc");

    // A blank amount makes CalcTotal return 0 and raise one message box that names CalcTotal.
    grid().setTextMatrix(2, 4, "");
    EXPECT_EQ(form_->CalcTotal(), 0);
    ASSERT_EQ(boxes().boxes.size(), 1u);
    EXPECT_NE(boxes().boxes[0].prompt.find("(CalcTotal)"), std::string::npos);
}

TEST_F(FmQryOrderTest, ShowsOrdersOfTheDemoStore) {
    // The form and connection are dropped before the file is swapped. After connecting to the demo
    // file, open() builds a new form.
    form_.reset();
    gConn = Connection();
    const auto demo = temp_ / "demo.mdb";
    DemoOptions options;
    options.start = VbDate::fromParts(2024, 3, 1);
    options.days = 3;
    options.stores = 1;
    options.orders = 15;
    buildDemoStore(demo, options);
    ConnectMDB(Variant(demo.string()), gConn);
    open();

    const struct {
        // A null day means the open day. A closed day is passed in the short date form, as the
        // check screens pass it.
        const char* day;  // the open day: no business date on its rows
        const char* where;
    } days[] = {
        {nullptr, "OPDate IS NULL"},
        {"2024/3/1", "OPDate = #2024/03/01#"},
    };
    for (const auto& d : days) {
        // The first order by OrderPID on that day is taken as the sample. Its guest count and
        // number of lines become the expected values.
        Recordset rs = gConn.Execute(std::string("SELECT OrderPID, CustTotal FROM ORDERH WHERE ") +
                                     d.where + " ORDER BY OrderPID");
        ASSERT_FALSE(rs.Eof()) << d.where;
        const std::string order = rs("OrderPID").Value().text();
        const std::string guests = rs("CustTotal").Value().text();
        rs.Close();
        Recordset count = gConn.Execute("SELECT Count(*) AS n FROM ORDERI WHERE " +
                                        std::string(d.where) + " AND OrderPID = '" + order + "'");
        const int64_t lines = count("n").Value().toLong();
        count.Close();

        then([&](QWidget&) {
            EXPECT_EQ(ui().txtOrderPID->text().toStdString(), order);
            EXPECT_EQ(ui().txtCustTotal->text().toStdString(), guests);
        });
        EXPECT_TRUE(form_->QryOrder(Variant(order), d.day ? Variant(d.day) : Variant()));
        // There is one grid row per line below the title row. The time column never decreases,
        // compared as hh:mm:ss text.
        EXPECT_EQ(grid().Rows() - 1, lines) << d.where;
        EXPECT_GT(lines, 0);
        for (int row = 2; row < grid().Rows(); ++row)
            EXPECT_LE(grid().TextMatrix(row - 1, 0), grid().TextMatrix(row, 0));
    }
    EXPECT_TRUE(boxes().boxes.empty());
}

}  // namespace
}  // namespace tv
