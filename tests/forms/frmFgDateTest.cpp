/*
 * Tests the month calendar picker frmFgDate. Its grid has seven weekday columns, starting on
 * Sunday, under a title row, with up to six week rows. Label1 shows the year and month, and
 * lblDate shows the chosen day in the display form set by gCalendar and gDateSep. The arrows step
 * by month, keeping the day where the month allows. The fixture owns one picker, and pick() queues
 * an action for the modal showing before calling PickDate. PickDate returns true only when a day
 * cell was chosen during that showing, and leaves the pick in DATEPICKED and Tag. These tests
 * expect today to be 5 March 2024.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "forms/frmFgDate.h"
#include "runtime/DateSql.h"
#include "runtime/Globals.h"
#include "support/QtTestSupport.h"
#include "ui/FlexGridView.h"

namespace tv {
namespace {

using test::Action;
using test::child;

// The picker's controls, found by their names.
struct Controls {
    // Each control is looked up once by its object name among the picker's children.
    explicit Controls(QWidget& form)
        : imgPrev(child<QToolButton>(form, "imgPrev")),
          imgNext(child<QToolButton>(form, "imgNext")),
          Label1(child<QLabel>(form, "Label1")),
          lblDate(child<QLabel>(form, "lblDate")),
          cmdExit(child<QPushButton>(form, "cmdExit")),
          fgCal(child<FlexGridView>(form, "fgCal")) {}
    QToolButton* imgPrev;
    QToolButton* imgNext;
    QLabel* Label1;
    QLabel* lblDate;
    QPushButton* cmdExit;
    FlexGridView* fgCal;
};

class FrmFgDateTest : public test::GuiTest {
  protected:
    Controls& ui() { return controls_; }
    FlexGrid& grid() { return ui().fgCal->grid(); }
    std::string label1() { return ui().Label1->text().toStdString(); }
    std::string lblDate() { return ui().lblDate->text().toStdString(); }

    // The view's rectangle of a grid cell (row 0 is the title row above the view's rows).
    QRect cellRect(int row, int col) {
        // The view's model has no title row, so grid row n is model row n-1.
        return ui().fgCal->visualRect(ui().fgCal->model()->index(row - 1, col));
    }
    void clickCell(int row, int col) {
        QTest::mouseClick(ui().fgCal->viewport(), Qt::LeftButton, {}, cellRect(row, col).center());
    }
    // The grid cell that holds the day's number.
    std::pair<int, int> cellOf(int day) {
        // Scans row by row and returns the first cell whose text is the day number. It returns
        // {-1, -1} when the shown month has no such day.
        for (int row = 1; row < grid().Rows(); ++row)
            for (int col = 0; col < grid().Cols(); ++col)
                if (grid().TextMatrix(row, col) == std::to_string(day)) return {row, col};
        return {-1, -1};
    }
    void clickDay(int day) {
        const auto [row, col] = cellOf(day);
        clickCell(row, col);
    }

    bool pick(const Variant& date, Action action) {
        // The action runs during the modal showing that PickDate starts. The result is whatever
        // that showing decided.
        qtHost_.modalActions.push_back(std::move(action));
        return picker_.PickDate(date);
    }
    Action pressEsc() {
        return [this](QWidget&) { QTest::keyClick(ui().fgCal, Qt::Key_Escape); };
    }

    // picker_ is declared before controls_ so that it is built first. Controls looks up its
    // children in the member initialiser.
    frmFgDate picker_;
    Controls controls_{picker_};
};

TEST_F(FrmFgDateTest, LoadsWithTodaysMonthAndItsControls) {
    EXPECT_EQ(picker_.windowTitle(), "選取日期");
    EXPECT_EQ(picker_.size(), QSize(470, 343));
    EXPECT_EQ(ui().fgCal->size(), QSize(465, 297));
    EXPECT_EQ(ui().cmdExit->text(), "離開");
    EXPECT_EQ(label1(), "2024年 3月");
    EXPECT_EQ(lblDate(), "2024/3/5");  // the display form: no calendar setting is loaded
    // The grid's Tag holds the shown month as yyyy/mm, and the current cell starts on the day
    // shown.
    EXPECT_EQ(grid().Tag(), "2024/03");
    EXPECT_EQ(grid().Row(), cellOf(5).first);
    EXPECT_EQ(grid().Col(), cellOf(5).second);
    EXPECT_TRUE(picker_.DATEPICKED.isEmpty());
    const char* titles[] = {"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
    ASSERT_EQ(grid().Cols(), 7);
    ASSERT_EQ(grid().Rows(), 7);
    for (int col = 0; col < 7; ++col) {
        EXPECT_EQ(grid().TextMatrix(0, col), titles[col]);
        EXPECT_EQ(grid().ColAlignment(col), flexAlignCenterCenter);
        EXPECT_EQ(ui().fgCal->model()->headerData(col, Qt::Horizontal).toString(),
                  QString::fromUtf8(titles[col]));
    }
}

TEST_F(FrmFgDateTest, LaysOutMonthsByWeekdayAndWeekCount) {
    // The calendar's 4455 twips of height, less the title row, are shared by the week rows.
    const int freeHeight = 4455 - grid().RowHeight(0);
    const struct {
        VbDate date;
        int firstWeekday;  // column of the 1st
        int days;
        int weekRows;  // rows holding days
        int divisor;   // the week rows share the free height by this
        const char* title;
        const char* tag;
    } months[] = {
        {VbDate::fromParts(2024, 3, 5), 5, 31, 6, 6, "2024年 3月", "2024/03"},
        {VbDate::fromParts(2015, 2, 10), 0, 28, 4, 5, "2015年 2月", "2015/02"},
        {VbDate::fromParts(2024, 6, 30), 6, 30, 6, 6, "2024年 6月", "2024/06"},
        {VbDate::fromParts(2024, 2, 29), 4, 29, 5, 5, "2024年 2月", "2024/02"},
        {VbDate::fromParts(2023, 12, 1), 5, 31, 6, 6, "2023年 12月", "2023/12"},
    };
    for (const auto& m : months) {
        SCOPED_TRACE(m.title);
        // The grid is cleared between layouts: lay out a different month first.
        picker_.DoCalendar(VbDate::fromParts(2020, 8, 15));
        picker_.DoCalendar(m.date);
        for (int row = 1; row <= 6; ++row) {
            for (int col = 0; col < 7; ++col) {
                // Counts from the weekday of the 1st. For March 2024 (firstWeekday 5), row 1
                // column 5 gives 0+5-5+1 = 1, and row 6 column 0 gives 35-5+1 = 31.
                const int day = (row - 1) * 7 + col - m.firstWeekday + 1;
                const std::string expected =
                    day >= 1 && day <= m.days ? std::to_string(day) : std::string();
                EXPECT_EQ(grid().TextMatrix(row, col), expected) << row << "," << col;
            }
        }
        EXPECT_EQ(cellOf(m.days).first, m.weekRows);
        for (int row = 1; row <= 6; ++row) {
            // All six rows get the same height. The divisor is the number of week rows, but never
            // below 5. February 2015 starts on a Sunday, fills 4 rows and still divides by 5.
            EXPECT_EQ(grid().RowHeight(row), freeHeight / m.divisor);
            EXPECT_EQ(ui().fgCal->rowHeight(row - 1), (freeHeight / m.divisor + 7) / 15);
        }
        // 6975 twips split evenly gives 996 per column.
        for (int col = 0; col < 7; ++col) EXPECT_EQ(grid().ColWidth(col), 6975 / 7);
        EXPECT_EQ(label1(), m.title);
        EXPECT_EQ(grid().Tag(), m.tag);
        EXPECT_EQ(lblDate(), DBDateDisp(Variant(m.date)));
        EXPECT_EQ(std::make_pair(grid().Row(), grid().Col()), cellOf(m.date.day()));
        const QModelIndex current = ui().fgCal->currentIndex();
        EXPECT_EQ(std::make_pair(current.row() + 1, current.column()), cellOf(m.date.day()));
    }
    // A five-week month fills the calendar with its five rows.
    picker_.DoCalendar(VbDate::fromParts(2024, 2, 1));
    // Five rows plus the header come within 5 pixels of the view's 297-pixel height, with no
    // overflow.
    EXPECT_LE(5 * ui().fgCal->rowHeight(0) + ui().fgCal->horizontalHeader()->height(), 297);
    EXPECT_GE(5 * ui().fgCal->rowHeight(0) + ui().fgCal->horizontalHeader()->height(), 297 - 5);
}

TEST_F(FrmFgDateTest, ArrowsStepMonthsAndClampTheDay) {
    const struct {
        VbDate from;
        QToolButton* Controls::*arrow;
        const char* shown;
        const char* title;
    } steps[] = {
        {VbDate::fromParts(2024, 1, 31), &Controls::imgNext, "2024/2/29", "2024年 2月"},
        {VbDate::fromParts(2023, 1, 31), &Controls::imgNext, "2023/2/28", "2023年 2月"},
        {VbDate::fromParts(2024, 3, 31), &Controls::imgPrev, "2024/2/29", "2024年 2月"},
        {VbDate::fromParts(2024, 5, 31), &Controls::imgNext, "2024/6/30", "2024年 6月"},
        {VbDate::fromParts(2024, 12, 15), &Controls::imgNext, "2025/1/15", "2025年 1月"},
        {VbDate::fromParts(2024, 1, 15), &Controls::imgPrev, "2023/12/15", "2023年 12月"},
    };
    for (const auto& s : steps) {
        picker_.DoCalendar(s.from);
        // The member pointer chooses which arrow each step clicks.
        QTest::mouseClick(ui().*s.arrow, Qt::LeftButton);
        EXPECT_EQ(lblDate(), s.shown);
        EXPECT_EQ(label1(), s.title);
        // The shown text is read back as a date to find the day the current cell must sit on.
        const int day = VbDate(Variant(std::string(s.shown)).toDate()).day();
        EXPECT_EQ(std::make_pair(grid().Row(), grid().Col()), cellOf(day)) << s.shown;
    }
    // Two steps from 31 January keep the clamped day: 29 February, then 29 March.
    picker_.DoCalendar(VbDate::fromParts(2024, 1, 31));
    ui().imgNext->click();
    ui().imgNext->click();
    EXPECT_EQ(lblDate(), "2024/3/29");

    // A display form that does not read back as a date still steps.
    gCalendar = "CC/MM/DD";
    gDateSep = "/";
    picker_.DoCalendar(VbDate::fromParts(2024, 3, 5));
    // The stepped month comes from the picker's own date, not from the label text, so this display
    // form still steps to April.
    EXPECT_EQ(lblDate(), "113/03/05");
    ui().imgNext->click();
    EXPECT_EQ(lblDate(), "113/04/05");
    EXPECT_EQ(label1(), "2024年 4月");
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FrmFgDateTest, ClickingADayPicksIt) {
    bool shownWhileActing = false;
    EXPECT_TRUE(pick(Variant(VbDate::fromParts(2024, 3, 1)), [&](QWidget& window) {
        shownWhileActing = window.isVisible();
        clickDay(5);
        EXPECT_TRUE(window.isHidden());
    }));
    EXPECT_TRUE(shownWhileActing);
    // A pick hides the window and sets the Tag to yyyy/mm/dd. lblDate then shows the same padded
    // form, unlike the short form shown at load.
    EXPECT_EQ(picker_.Tag(), "2024/03/05");
    EXPECT_EQ(lblDate(), "2024/03/05");
    EXPECT_EQ(picker_.DATEPICKED.kind(), Variant::Kind::Date);
    EXPECT_EQ(picker_.DATEPICKED.toDate(), VbDate::fromParts(2024, 3, 5));

    // A double click, as the window system delivers it, picks the day under it just the same.
    EXPECT_TRUE(pick(Variant("2015/02/01"), [&](QWidget& window) {
        const auto [row, col] = cellOf(20);
        const QPoint at = ui().fgCal->viewport()->mapTo(&window, cellRect(row, col).center());
        // The double click is sent to the window at the cell's centre, mapped from viewport
        // coordinates, so it reaches the grid through the window system.
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    }));
    EXPECT_EQ(picker_.Tag(), "2015/02/20");
    EXPECT_EQ(picker_.DATEPICKED.toDate(), VbDate::fromParts(2015, 2, 20));
    EXPECT_EQ(qtHost_.modalShows, 2);
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FrmFgDateTest, TitleRowAndEmptyCellsPickNothing) {
    picker_.DATEPICKED = Variant(VbDate::fromParts(2023, 7, 7));
    EXPECT_FALSE(pick(Variant("2024/03/05"), [&](QWidget& window) {
        // The cells around the month are empty, and clicking them keeps the window up.
        clickCell(1, 0);  // before the 1st
        clickCell(6, 6);  // after the 31st
        EXPECT_TRUE(window.isVisible());
        grid().Select(0, 3);
        // With the title row current, a grid click picks nothing.
        emit ui().fgCal->gridClicked();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(picker_.Tag(), "");
        QTest::keyClick(ui().fgCal, Qt::Key_Escape);
        EXPECT_TRUE(window.isHidden());
    }));
    // Leaving without a pick keeps the earlier DATEPICKED and leaves the Tag empty.
    EXPECT_EQ(picker_.DATEPICKED.toDate(), VbDate::fromParts(2023, 7, 7));
    EXPECT_EQ(picker_.Tag(), "");
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FrmFgDateTest, ExitButtonAndEscLeaveWithoutAPick) {
    EXPECT_FALSE(pick(Variant(), [&](QWidget&) { ui().cmdExit->click(); }));
    EXPECT_FALSE(pick(Variant(), pressEsc()));
    // Leaving by either route returns false and leaves DATEPICKED empty.
    EXPECT_TRUE(picker_.DATEPICKED.isEmpty());
    // An earlier pick does not make a later showing succeed.
    EXPECT_TRUE(pick(Variant(), [&](QWidget&) { clickDay(9); }));
    EXPECT_FALSE(pick(Variant(), pressEsc()));
    // An Esc after a pick returns false, yet DATEPICKED keeps 9 March from the earlier showing.
    EXPECT_EQ(picker_.DATEPICKED.toDate(), VbDate::fromParts(2024, 3, 9));
    EXPECT_TRUE(picker_.isHidden());
}

TEST_F(FrmFgDateTest, OpensOnTheMonthShownLastOrTodayForNoDate) {
    EXPECT_TRUE(pick(Variant("2015/02/01"), [&](QWidget&) { clickDay(10); }));
    std::string shownTitle, shownDate;
    // With no date given, the picker reopens on the day picked last (10 February 2015). The left
    // arrow steps from that day.
    EXPECT_FALSE(pick(Variant(), [&](QWidget&) {
        shownTitle = label1();
        shownDate = lblDate();
        ui().imgPrev->click();  // steps from the picked day
        EXPECT_EQ(lblDate(), "2015/1/10");
        QTest::keyClick(ui().fgCal, Qt::Key_Escape);
    }));
    EXPECT_EQ(shownTitle, "2015年 2月");
    EXPECT_EQ(shownDate, "2015/02/10");
    // The month stepped to is kept for the next showing too.
    EXPECT_FALSE(pick(Variant(), [&](QWidget&) {
        shownTitle = label1();
        QTest::keyClick(ui().fgCal, Qt::Key_Escape);
    }));
    EXPECT_EQ(shownTitle, "2015年 1月");
    // A value that is no date shows today's month.
    for (const Variant& notADate : {Variant("abc"), Variant("2024/02/30"), Variant::Null()}) {
        EXPECT_FALSE(pick(notADate, [&](QWidget&) {
            shownTitle = label1();
            shownDate = lblDate();
            QTest::keyClick(ui().fgCal, Qt::Key_Escape);
        }));
        EXPECT_EQ(shownTitle, "2024年 3月");
        EXPECT_EQ(shownDate, "2024/3/5");
    }
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(FrmFgDateTest, CloseBoxUnloadsSoTheNextUseShowsToday) {
    EXPECT_TRUE(pick(Variant("2015/02/01"), [&](QWidget&) { clickDay(10); }));
    // The close box returns false. It also unloads the picker, so a later showing with no date
    // starts on today rather than on 2015 or 2019.
    EXPECT_FALSE(pick(Variant("2019/08/01"), [&](QWidget& window) { window.close(); }));
    EXPECT_TRUE(picker_.isHidden());
    std::string shownTitle;
    EXPECT_TRUE(pick(Variant(), [&](QWidget&) {
        shownTitle = label1();
        clickDay(12);
    }));
    EXPECT_EQ(shownTitle, "2024年 3月");
    EXPECT_EQ(picker_.DATEPICKED.toDate(), VbDate::fromParts(2024, 3, 12));
}

TEST_F(FrmFgDateTest, DateFieldGetsThePickedDayInTheDisplayForm) {
    QLineEdit field("2024/03/05");
    qtHost_.modalActions.push_back([&](QWidget&) { clickDay(7); });
    // The field's text starts the calendar on March. The pick is written back in the short display
    // form.
    EXPECT_TRUE(picker_.PickDateInto(field));
    EXPECT_EQ(field.text(), "2024/3/7");  // the short date form, unlike the field's start value

    gCalendar = "YYYY/MM/DD";
    gDateSep = "-";
    qtHost_.modalActions.push_back([&](QWidget&) { clickDay(21); });
    // Under this calendar form and separator, 21 March is written as "2024-03-21".
    EXPECT_TRUE(picker_.PickDateInto(field));
    EXPECT_EQ(field.text(), "2024-03-21");

    qtHost_.modalActions.push_back(pressEsc());
    // Esc returns false and leaves the field's text unchanged.
    EXPECT_FALSE(picker_.PickDateInto(field));
    EXPECT_EQ(field.text(), "2024-03-21");
}

TEST_F(FrmFgDateTest, TheProgramHasOnePicker) {
    frmFgDate& first = frmFgDate::instance();
    // instance() returns the same object on every call, and that object shows today's month.
    EXPECT_EQ(&first, &frmFgDate::instance());
    EXPECT_EQ(Controls(first).Label1->text(), "2024年 3月");
}

}  // namespace
}  // namespace tv
