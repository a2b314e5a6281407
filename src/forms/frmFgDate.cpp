#include "forms/frmFgDate.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>

#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Guard.h"
#include "ui/QtHost.h"
#include "ui/Twips.h"
#include "ui_frmFgDate.h"

namespace tv {
namespace {

constexpr const char* kWeekdayTitles = "^週日|^週一|^週二|^週三|^週四|^週五|^週六";
constexpr int kDaysPerWeek = 7;
constexpr int kWeekRows = 6;
constexpr int kTitleRowHeight = 375;  // twips

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Columns share the width; the week rows share the height below the titles, five of them
// filling it unless the month reaches a sixth week.
void sizeCells(FlexGridView& view, bool sixWeeks) {
    FlexGrid& grid = view.grid();
    const int width = pixelsToTwips(view.width());
    const int height = pixelsToTwips(view.height());
    for (int col = 0; col < kDaysPerWeek; ++col) grid.setColWidth(col, width / kDaysPerWeek);
    const int rowHeight = (height - grid.RowHeight(0)) / (sixWeeks ? kWeekRows : kWeekRows - 1);
    for (int row = 1; row <= kWeekRows; ++row) grid.setRowHeight(row, rowHeight);
}

}  // namespace

frmFgDate::frmFgDate(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::frmFgDate>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    setUpCalendar();
    connect(ui_->fgCal, &FlexGridView::gridClicked, this, [this] { fgCal_Click(); });
    connect(ui_->imgPrev, &QToolButton::clicked, this, [this] { stepMonth("imgPrev_Click", -1); });
    connect(ui_->imgNext, &QToolButton::clicked, this, [this] { stepMonth("imgNext_Click", 1); });
    connect(ui_->cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    Load();
}

frmFgDate::~frmFgDate() = default;

frmFgDate& frmFgDate::instance() {
    // Never destroyed: a widget must not outlive the application object it belongs to.
    static frmFgDate* const form = new frmFgDate;
    return *form;
}

void frmFgDate::Load() {
    loaded_ = true;
    DoCalendar(Today());
}

void frmFgDate::setUpCalendar() {
    FlexGridView& view = *ui_->fgCal;
    FlexGrid& grid = view.grid();
    grid.setRows(kWeekRows + 1);
    grid.setCols(kDaysPerWeek);
    grid.setFixedRows(1);
    grid.setRowHeight(0, kTitleRowHeight);
    view.horizontalHeader()->setFixedHeight(twipsToPixels(kTitleRowHeight));
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
}

bool frmFgDate::PickDate(const Variant& date) {
    return guarded<bool>("frmFgDate_PickDate", false, [&] {
        if (!loaded_) Load();
        tag_.clear();
        if (!date.isEmpty()) DoCalendar(IsDate(date) ? date.toDate() : Today());
        showModal(*this);
        if (tag_.empty()) return false;
        DATEPICKED = Variant(Variant(tag_).toDate());
        return true;
    });
}

bool frmFgDate::PickDateInto(QLineEdit& field) {
    bool changed = false;
    ignoreErrors([&] {
        if (!PickDate()) return;
        field.setText(q(DBDateDisp(DATEPICKED)));
        changed = true;
    });
    return changed;
}

void frmFgDate::DoCalendar(VbDate d) {
    guardedRun("DoCalendar", [&] {
        const VbDate day = d.dateOnly();
        shown_ = day;
        ui_->lblDate->setText(q(DBDateDisp(Variant(day))));
        const VbDate first = VbDate::fromParts(day.year(), day.month(), 1);
        const VbDate next = VbDate::fromParts(day.year(), day.month() + 1, 1);
        const int days = static_cast<int>(next.serial() - first.serial());

        FlexGrid& grid = ui_->fgCal->grid();
        grid.Clear();
        grid.setFormatString(kWeekdayTitles);
        grid.setRow(1);
        grid.setTag(FormatDate(day, "YYYY/MM"));
        int row = 1;
        int col = first.weekday() - 1;
        int dayRow = 1;
        int dayCol = 0;
        for (int k = 1; k <= days; ++k) {
            if (col == kDaysPerWeek - 1) {
                ++row;
                col = 0;
            } else {
                ++col;
            }
            grid.setTextMatrix(row, col, std::to_string(k));
            if (k == day.day()) {
                dayRow = row;
                dayCol = col;
            }
        }
        ui_->Label1->setText(
            q(std::to_string(day.year()) + "年 " + std::to_string(day.month()) + "月"));
        sizeCells(*ui_->fgCal, row == kWeekRows);
        grid.Select(dayRow, dayCol);
    });
}

void frmFgDate::fgCal_Click() {
    guardedRun("fgCal_Click", [&] {
        const FlexGrid& grid = ui_->fgCal->grid();
        if (grid.Row() == 0 || grid.Text().empty()) return;
        const Variant day(grid.Text());
        const std::string picked = grid.Tag() + "/" + Format(day, "00");
        ui_->lblDate->setText(q(picked));
        tag_ = picked;
        shown_ = VbDate::fromParts(shown_.year(), shown_.month(), static_cast<int>(day.toLong()));
        hide();
    });
}

void frmFgDate::stepMonth(const char* tag, int months) {
    guardedRun(tag, [&] { DoCalendar(shown_.addMonths(months)); });
}

void frmFgDate::cmdExit_Click() {
    hide();
}

// Esc.
void frmFgDate::reject() {
    cmdExit_Click();
}

// The close box unloads the picker: the next use lays out today's month again.
void frmFgDate::closeEvent(QCloseEvent* event) {
    loaded_ = false;
    event->accept();
}

}  // namespace tv
