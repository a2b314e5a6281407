#include "app/fmTorvane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include "checks/OpenStore.h"
#include "checks/StoreChecks.h"
#include "data/Globals.h"
#include "data/MdbImport.h"
#include "forms/GridReport.h"
#include "forms/fmQryOrder.h"
#include "forms/frmFgDate.h"
#include "runtime/DateSql.h"
#include "runtime/FileExists.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "ui/FlexGridView.h"
#include "ui/FormHelpers.h"
#include "ui/InstanceLock.h"
#include "ui/LongWork.h"
#include "ui/QtHost.h"
#include "ui/StatusLine.h"
#include "ui_fmTorvane.h"

namespace tv {
namespace {

constexpr const char* kDefaultDatabase = "C:\\MZ72\\DAT\\MZ7.MDB";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

struct GridLayout {
    const char* format;
    std::vector<int> widths;
};

// The two result grids: titles and column widths in twips.
const GridLayout kSetMealGrid{"營業日期|點單桌次|套餐數量|項目數量", {1400, 1600, 1100, 1100}};
const GridLayout kGiftGrid{"營業日期|店代號|點單桌次|龜苓膏數量|贈券數量",
                           {1400, 1100, 1100, 1400, 1400}};

void setUpGrid(FlexGrid& grid, const GridLayout& layout) {
    grid.setCols(static_cast<int>(layout.widths.size()));
    grid.setFormatString(layout.format);
    grid.setCell(flexcpAlignment, 0, 0, 0, grid.Cols() - 1, flexAlignCenterCenter);
    for (int col = 0; col < static_cast<int>(layout.widths.size()); ++col)
        grid.setColWidth(col, layout.widths[col]);
    grid.setRows(1);
}

QString defaultFileDialog(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, {}, {}, filter);
}

// "txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|" as Qt writes a filter list.
QString qtFilter(const QString& vbFilter) {
    const QStringList parts = vbFilter.split('|', Qt::SkipEmptyParts);
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + parts[i + 1] + ")");
    return entries.join(";;");
}

}  // namespace

void EndProgram() {
    // A wait in progress (the prompt's flash) would otherwise hold the process for seconds,
    // and with it the lock that keeps a new start from showing its window.
    if (auto* qt = dynamic_cast<QtHost*>(&host())) qt->endWaits();
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    releaseInstanceLock();
    QCoreApplication::exit(0);
}

fmTorvane::fmTorvane(QWidget* parent)
    : QWidget(parent), openFileDialog(defaultFileDialog), ui_(std::make_unique<Ui::fmTorvane>()) {
    ui_->setupUi(this);
    setControlIndex(*ui_->lblHead_0, "lblHead", 0);
    setControlIndex(*ui_->lblHead_1, "lblHead", 1);
    setControlIndex(*ui_->lblHead_2, "lblHead", 2);
    setControlIndex(*ui_->elapage_0, "elapage", 0);
    setControlIndex(*ui_->elapage_1, "elapage", 1);
    setControlIndex(*ui_->elapage_2, "elapage", 2);
    setFixedSize(size());
    // The prompt's red is a palette colour, so that its flash can keep it readable.
    QPalette prompt = ui_->lblPrompt->palette();
    prompt.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    ui_->lblPrompt->setPalette(prompt);
    ui_->lblPrompt->setAutoFillBackground(true);

    connect(ui_->tabPage, &QTabWidget::currentChanged, this, [this] { tabPage_Switch(); });
    connect(ui_->elaMsg, &ElasticPanel::clicked, this, [this] { ui_->elaMsg->setCaption({}); });
    connect(ui_->cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(ui_->cmdSelectFile, &QPushButton::clicked, this, [this] { cmdSelectFile_Click(); });
    connect(ui_->cmdOpenDB, &QPushButton::clicked, this, [this] { cmdOpenDB_Click(); });
    connect(ui_->cmdCK01, &QPushButton::clicked, this, [this] { cmdCK01_Click(); });
    connect(ui_->cmdList01, &QPushButton::clicked, this, [this] { cmdList01_Click(); });
    connect(ui_->cmdCK02, &QPushButton::clicked, this, [this] { cmdCK02_Click(); });
    connect(ui_->cmdList02, &QPushButton::clicked, this, [this] { cmdList02_Click(); });
    connect(ui_->cmdPrint01, &QPushButton::clicked, this,
            [this] { cmdPrint_Click("fmTorvane_cmdPrint01_Click", *ui_->fg1); });
    connect(ui_->cmdPrint02, &QPushButton::clicked, this,
            [this] { cmdPrint_Click("fmTorvane_cmdPrint02_Click", *ui_->fg2); });
    ui_->txtDateB->installEventFilter(this);
    ui_->txtDateE->installEventFilter(this);
    driver::setMdbProgress([this](const std::string& table, int64_t read, int64_t rows) {
        showTableReading(table, read, rows);
    });
    Load();
}

fmTorvane::~fmTorvane() {
    driver::setMdbProgress({});
}

// A store's Access file is read table by table when a statement first needs one; a large table
// takes a while, and the status line says which and how far. Painted at once: this runs in the
// middle of a statement, where window events must not run.
void fmTorvane::showTableReading(const std::string& table, int64_t read, int64_t rows) {
    ElasticPanel& status = *ui_->elaMsg;
    if (!readingTable_) captionBeforeReading_ = status.caption();
    readingTable_ = read < rows;
    status.setCaption(readingTable_ ? q("讀取資料表 " + table + " …") : captionBeforeReading_);
    status.setFloodPercent(readingTable_ ? static_cast<int>(100 * read / std::max<int64_t>(rows, 1))
                                         : 0);
}

void fmTorvane::Load() {
    guardedRun("Form_Load", [&] {
        ui_->elaMsg->setCaption({});
        const std::string program = app().path + "/" + app().exeName;
        if (FileExists(program)) {
            const std::string stamp = fileDateText(program);
            ui_->lblHead_0->setToolTip(q("檔案日期:" + stamp));
            ui_->elaMsg->setCaption(q("修訂日期:" + stamp));
        }
        ui_->lblHead_1->setToolTip(q("V" + std::to_string(app().major) + "." +
                                     std::to_string(app().minor) + "." +
                                     std::to_string(app().revision)));
        ui_->lblHead_2->setText(q(DBDateDisp(Variant(Today()))));
        ui_->lblStatus->setText(q(gUserID));
        ui_->lblMode->setText({});
        host().doEvents();
        InitForm();
    });
}

void fmTorvane::InitForm() {
    guardedRun("InitForm", [&] {
        ui_->tabPage->setCurrentIndex(0);
        ui_->elaMain->setAlign(5);
        ClearInputs(*this);
        ui_->txtFile->setText(kDefaultDatabase);
        const QString today = q(FormatDate(Today(), "YYYY/MM/DD"));
        ui_->txtDateB->setText(today);
        ui_->txtDateE->setText(today);
        ui_->lblPrompt->setText("Lumora_資料庫檢查程式");
        setUpResultGrids();
    });
}

void fmTorvane::setUpResultGrids() {
    setUpGrid(ui_->fg1->grid(), kSetMealGrid);
    setUpGrid(ui_->fg2->grid(), kGiftGrid);
}

// The form's Paint is the window being exposed (first shown, uncovered, restored); the repaints
// of its controls while the user clicks and types are not.
void fmTorvane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

void fmTorvane::Form_Paint() {
    if (flashing_) return;
    flashing_ = true;
    QTimer::singleShot(0, this, [this] {
        FlashControl(*ui_->lblPrompt);
        flashing_ = false;
    });
}

void fmTorvane::clearStatus() {
    ui_->elaMsg->setCaption({});
}

void fmTorvane::tabPage_Switch() {
    guardedRun("tabPage_Switch", [&] { clearStatus(); });
}

void fmTorvane::cmdExit_Click() {
    ignoreErrors([&] { clearStatus(); });
    if (MsgBox("確定要離開嗎?", mb::YesNo | mb::Information) != mb::Yes) return;
    ending_ = true;
    EndProgram();
}

void fmTorvane::closeEvent(QCloseEvent* event) {
    if (ending_) return event->accept();
    ignoreErrors([&] { clearStatus(); });
    if (!ui_->cmdExit->isEnabled()) return event->accept();
    cmdExit_Click();
    event->ignore();
}

void fmTorvane::cmdSelectFile_Click() {
    guardedRun("fmTorvane_cmdSelectFile_Click", [&] {
        const QString filter = qtFilter("txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|");
        const QString picked = openFileDialog(this, filter);
        // The dialog keeps its last file name: a cancel hands back the earlier pick.
        if (!picked.isEmpty()) lastPickedFile_ = picked;
        if (!lastPickedFile_.isEmpty()) ui_->txtFile->setText(lastPickedFile_);
    });
}

void fmTorvane::cmdOpenDB_Click() {
    guardedRun("fmTorvane_cmdOpenDB_Click", [&] {
        host().setMousePointer(MousePointer::Hourglass);
        const std::string path = ui_->txtFile->text().toStdString();
        switch (openStoreDatabase(path)) {
            case OpenStoreResult::NotFound:
                gPrompt = "檔案找不到:" + path;
                DispElaMsg(*ui_->elaMsg, gPrompt);
                break;
            case OpenStoreResult::ConnectFailed:
                MsgBox("連線失敗!\r\n" + gConn.ConnectionString(), mb::OKOnly);
                break;
            case OpenStoreResult::Opened:
                ui_->tabPage->setTabEnabled(1, true);
                break;
        }
    });
    ignoreErrors([&] {
        // The program's own page change keeps the notice just shown; only the user's clears it.
        const QSignalBlocker quiet(ui_->tabPage);
        ui_->tabPage->setCurrentIndex(1);
        host().setMousePointer(MousePointer::Default);
    });
}

bool fmTorvane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        Form_Paint();
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::MouseButtonDblClick && field &&
        (field == ui_->txtDateB || field == ui_->txtDateE)) {
        ignoreErrors([&] { frmFgDate::instance().PickDateInto(*field); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Loads the grid as one change, so that a year of rows reaches the view in one refresh, while
// the status line shows the progress. A stop leaves the rows listed so far and says so.
template <class Check>
void fmTorvane::runCheck(FlexGrid& grid, Check&& check, const char* stoppedNote) {
    bool complete = false;
    {
        LongWork work(*ui_->elaMsg, QStringLiteral("檢查中"));
        grid.setRedraw(false);
        try {
            complete = check(work);
        } catch (...) {
            grid.setRedraw(true);
            throw;
        }
        grid.setRedraw(true);
    }
    if (complete) return;
    gPrompt =
        "檢查已中斷: " + std::string(stoppedNote) + " (" + std::to_string(grid.Rows() - 1) + " 列)";
    DispElaMsg(*ui_->elaMsg, gPrompt, 1);
}

void fmTorvane::cmdCK01_Click() {
    guardedRun("fmTorvane_cmdCK01_Click", [&] {
        runCheck(
            ui_->fg1->grid(),
            [&](Progress& progress) {
                return runSetMealCheck(ui_->fg1->grid(), ui_->txtDateB->text().toStdString(),
                                       ui_->txtDateE->text().toStdString(),
                                       ui_->chkDiffOnly->isChecked(), progress);
            },
            "只列出中斷前讀到的點單");
    });
}

void fmTorvane::cmdCK02_Click() {
    guardedRun("fmTorvane_cmdCK02_Click", [&] {
        runCheck(
            ui_->fg2->grid(),
            [&](Progress& progress) {
                return runGiftCheck(ui_->fg2->grid(), ui_->txtDateB->text().toStdString(),
                                    ui_->txtDateE->text().toStdString(), ui_->chkCK02->isChecked(),
                                    progress);
            },
            "列出中斷前已檢查完的日期, 每店每日都有合計");
    });
}

void fmTorvane::showOrder(const char* tag, FlexGrid& grid, int orderCol) {
    guardedRun(tag, [&] {
        const int row = grid.Row();
        if (row < 1) {
            gPrompt = "請先選取要查看的點單..";
            DispElaMsg(*ui_->elaMsg, gPrompt);
            return;
        }
        const std::string day = grid.TextMatrix(row, 0);
        const std::string order = grid.TextMatrix(row, orderCol);
        if (order.empty()) return;  // a total row
        fmQryOrder::instance().QryOrder(Variant(order), Variant(day));
    });
}

void fmTorvane::cmdPrint_Click(const char* tag, FlexGridView& grid) {
    guardedRun(tag, [&] { showModal(renderGridReport(grid.grid())); });
}

void fmTorvane::cmdList01_Click() {
    showOrder("fmTorvane_cmdList01_Click", ui_->fg1->grid(), 1);
}
void fmTorvane::cmdList02_Click() {
    showOrder("fmTorvane_cmdList02_Click", ui_->fg2->grid(), 2);
}

}  // namespace tv
