#include "forms/fmQryOrder.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <algorithm>

#include "checks/OrderQuery.h"
#include "data/Globals.h"
#include "grid/basADOFG.h"
#include "runtime/DateSql.h"
#include "runtime/FileExists.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "store/fdMZ7.h"
#include "ui/FormHelpers.h"
#include "ui/QtHost.h"
#include "ui/Twips.h"
#include "ui_fmQryOrder.h"

namespace tv {
namespace {

constexpr int kLineCols = 12;
constexpr const char* kLineCount = "點單總項次數: ";

// The POS-return record: the order number, then these cells of the chosen line.
constexpr int kReturnCols[] = {10, 2, 3, 5, 6};

// A row of the order-entry layout: each cell is a prefix and a field's text.
struct EntryCell {
    const char* prefix;
    const char* field;
};
constexpr EntryCell kEntryCells[] = {
    {"", "ListNo"}, {"", "ItemName"},  {"價格-", "PriceType"}, {"", "Qty"},    {"", "Amt"},
    {"", "Price"},  {"", "PriceType"}, {"", "ItemType"},       {"", "TypeNo"}, {"", "KPort"},
};

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string fieldText(const Recordset& rs, const char* name) {
    return rs(name).Value().text();
}

std::string entryRow(const Recordset& rs) {
    std::string row;
    for (const EntryCell& cell : kEntryCells) {
        if (&cell != kEntryCells) row += '\t';
        row += cell.prefix + fieldText(rs, cell.field);
    }
    return row;
}

std::string versionText() {
    return std::to_string(app().major) + "." + std::to_string(app().minor) + "." +
           std::to_string(app().revision);
}

// Every column as wide as its widest shown cell or its title, as the view would size it.
void autoSizeColumns(FlexGridView& view, int last) {
    FlexGrid& grid = view.grid();
    for (int col = 0; col <= std::min(last, grid.Cols() - 1); ++col) {
        const QAbstractItemView& items = view;
        const int pixels =
            std::max(items.sizeHintForColumn(col), view.horizontalHeader()->sectionSizeHint(col));
        grid.setColWidth(col, pixelsToTwips(pixels));
    }
}

}  // namespace

fmQryOrder::fmQryOrder(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::fmQryOrder>()) {
    ui_->setupUi(this);
    setControlIndex(*ui_->lblHead_0, "lblHead", 0);
    setControlIndex(*ui_->lblHead_1, "lblHead", 1);
    setControlIndex(*ui_->lblHead_2, "lblHead", 2);
    setFixedSize(size());
    ui_->cmdReturn->hide();
    ui_->cmdPOSreturn->hide();

    connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(ui_->cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(ui_->cmdReturn, &QPushButton::clicked, this, [this] { cmdReturn_Click(); });
    connect(ui_->cmdPOSreturn, &QPushButton::clicked, this, [this] { cmdPOSreturn_Click(); });
    connect(ui_->fgOrder, &FlexGridView::gridClicked, this, [this] { fgOrder_Click(); });
    connect(ui_->elaMsg, &ElasticPanel::clicked, this, [this] { ui_->elaMsg->setCaption({}); });
    Load();
}

fmQryOrder::~fmQryOrder() = default;

fmQryOrder& fmQryOrder::instance() {
    // Never destroyed: a widget must not outlive the application object it belongs to.
    static fmQryOrder* const form = new fmQryOrder;
    return *form;
}

void fmQryOrder::Load() {
    guardedRun("Form_Load", [&] {
        const std::string program = app().path + "/" + app().exeName;
        if (FileExists(program)) ui_->lblHead_0->setToolTip(q("檔案日期:" + fileDateText(program)));
        ui_->lblHead_1->setToolTip(q("V" + versionText()));
        ui_->lblHead_2->setText(q(DBDateDisp(Variant(Today()))));
        ui_->lblStatus->setText(q(gUserID));
        // A connection not opened yet names no data source.
        Properties& properties = gConn.Properties();
        ui_->lblStatus->setToolTip(
            q(properties.has("Data Source") ? properties["Data Source"].Value.text() : ""));
        ui_->lblMode->setText({});
        ui_->elaMsg->setCaption(q("V." + versionText()));
        host().doEvents();
        InitForm();
    });
}

void fmQryOrder::InitForm() {
    guardedRun("InitForm", [&] {
        LockTextByTabStop(*this);
        ui_->elaMain->setAlign(5);
        ui_->lblHead_2->setText(q("營業日:" + gOPDate));
        setUpOrderLinesGrid(ui_->fgOrder->grid());
    });
}

void fmQryOrder::showModeButtons(bool dishReturn, bool posReturn) {
    ui_->cmdReturn->setVisible(dishReturn);
    ui_->cmdPOSreturn->setVisible(posReturn);
    ui_->cmdExit->hide();
    ui_->cmdCancel->show();
}

bool fmQryOrder::QryOrder(const Variant& orderPID, const Variant& opDate) {
    return guarded<bool>("fmQryOrder_QryOrder", false, [&] {
        const std::string day = opDate.isEmpty() ? gOPDate : opDate.text();
        showModeButtons(false, false);
        setWindowTitle({});
        ui_->lblHead_2->setText(q("營業日期:" + day));

        showHeader(loadOrder(ui_->fgOrder->grid(), orderPID, Variant(day)));
        lastLineCurrent();

        gPrompt = kLineCount + std::to_string(ui_->fgOrder->grid().Row());
        ui_->elaMsg->setCaption(q(gPrompt));
        host().doEvents();
        showModal(*this);
        return true;
    });
}

bool fmQryOrder::QryReturn(const Variant& orderPID) {
    return guarded<bool>("fmQryOrder_QryReturn", false, [&] {
        enterReturnMode(true);
        const std::string order = QuotStr(orderPID);
        const std::string day =
            "   AND (OPDate is NULL OR OPDate = " + QuotDate(Variant(gOPDate)) + ")";
        showHeader(loadOrderWhere(ui_->fgOrder->grid(), " WHERE ORDERPID = " + order + day,
                                  " WHERE ORDERPID = " + order + day));
        // Rows are marked by clicks; the view's own cell highlight would read as a mark.
        ui_->fgOrder->setSelectionMode(QAbstractItemView::NoSelection);
        lastLineCurrent();
        ui_->elaMsg->setCaption(q(kLineCount + std::to_string(ui_->fgOrder->grid().Row()) +
                                  ", 請點選要退菜的項目(可多選)"));
        return waitForChoice();
    });
}

bool fmQryOrder::POSReturn(const Variant& orderPID) {
    return guarded<bool>("fmQryOrder_POSReturn", false, [&] {
        enterReturnMode(false);
        const std::string order = QuotStr(orderPID);
        showHeader(loadOrderWhere(
            ui_->fgOrder->grid(), " WHERE ORDERPID = " + order + "   AND OPDate is NULL",
            " WHERE OPDate is NULL" + std::string("   AND ORDERPID = ") + order));
        lastLineCurrent();
        ui_->elaMsg->setCaption(q(kLineCount + std::to_string(ui_->fgOrder->grid().Row())));
        return waitForChoice();
    });
}

void fmQryOrder::enterReturnMode(bool dishReturn) {
    showModeButtons(dishReturn, !dishReturn);
    setWindowTitle({});
    ui_->lblHead_2->setText(q("營業日期:" + gOPDate));
}

bool fmQryOrder::waitForChoice() {
    host().doEvents();
    tag_.clear();
    showModal(*this);
    return !tag_.empty();
}

void fmQryOrder::showHeader(const OrderHeader& header) {
    ui_->txtOrderPID->setText(q(header.orderPID));
    ui_->txtCustTotal->setText(q(header.guests));
    ui_->txtOrderAmt->setText(q(header.amount));
    ui_->lblOrderTime->setText(q("入座時間:" + header.seatedAt));
}

// The view scrolls to the current row when it is shown.
void fmQryOrder::lastLineCurrent() {
    FlexGrid& grid = ui_->fgOrder->grid();
    const int last = grid.Rows() - 1;
    grid.setRow(last);
    grid.setTopRow(last);
    autoSizeColumns(*ui_->fgOrder, kLineCols - 1);
}

void fmQryOrder::DispOrderI(const Variant& orderPID) {
    guardedRun("fmMZ0202_DispOrderI", [&] {
        ui_->fgOrder->grid().setRows(1);
        gSQL = std::string("SELECT * FROM ORDERI") + " WHERE OPDate is NULL" +
               "   AND ORDERPID = " + QuotStr(orderPID) + " ORDER BY OrderTime, ListNo";
        appendOrderLines(gSQL);
        host().doEvents();
        CalcTotal();
    });
}

void fmQryOrder::DispLastOrderI(const Variant& orderPID) {
    guardedRun("fmMZ0202_DispLastOrderI", [&] {
        const std::string order = QuotStr(orderPID);
        gSQL = std::string("SELECT * FROM ORDERI") + " WHERE OPDate is NULL " +
               "   AND ORDERPID = " + order + " ORDER BY RNo Desc";
        Recordset last = gConn.Execute(gSQL);
        if (last.Eof()) return;
        // The line entered last names the round to show.
        const std::string round = fieldText(last, "OrderTime");
        last.Close();
        gSQL = std::string("SELECT * FROM ORDERI") + " WHERE OPDate is NULL " +
               "   AND ORDERPID = " + order + "   AND OrderTime = " + QuotStr(Variant(round)) +
               " ORDER BY ListNo";
        appendOrderLines(gSQL);
        host().doEvents();
    });
}

void fmQryOrder::appendOrderLines(const std::string& sql) {
    Recordset rs = gConn.Execute(sql);
    FlexGrid& grid = ui_->fgOrder->grid();
    for (; !rs.Eof(); rs.MoveNext()) grid.AddItem(entryRow(rs));
    rs.Close();
}

double fmQryOrder::CalcTotal() {
    return guarded<double>("CalcTotal", 0.0, [&] {
        const FlexGrid& grid = ui_->fgOrder->grid();
        double total = 0;
        for (int row = grid.FixedRows(); row < grid.Rows(); ++row)
            total += Variant(grid.TextMatrix(row, 4)).toDouble();
        return total;
    });
}

void fmQryOrder::cmdCancel_Click() {
    hide();
}

void fmQryOrder::cmdExit_Click() {
    ignoreErrors([&] {
        ui_->elaMsg->setCaption({});
        hide();
    });
}

void fmQryOrder::cmdReturn_Click() {
    guardedRun("fmQryOrder_cmdReturn_Click", [&] {
        tag_ = "R";
        hide();
    });
}

void fmQryOrder::cmdPOSreturn_Click() {
    guardedRun("fmQryOrder_cmdPOSreturn_Click", [&] {
        const FlexGrid& grid = ui_->fgOrder->grid();
        const int row = grid.Row();
        if (row < 1) return;
        std::string record = "RETURN," + ui_->txtOrderPID->text().toStdString();
        for (const int col : kReturnCols) record += "," + grid.TextMatrix(row, col);
        tag_ = record;
        hide();
    });
}

void fmQryOrder::fgOrder_Click() {
    ignoreErrors([&] {
        FlexGrid& grid = ui_->fgOrder->grid();
        const int row = grid.Row();
        grid.setIsSelected(row, !grid.IsSelected(row));
    });
}

// Esc.
void fmQryOrder::reject() {
    cmdCancel_Click();
}

// The window stays loaded: the close box only hides it.
void fmQryOrder::closeEvent(QCloseEvent* event) {
    ignoreErrors([&] {
        ui_->elaMsg->setCaption({});
        if (!ui_->cmdExit->isEnabled()) return;
        cmdExit_Click();
        event->ignore();
    });
}

}  // namespace tv
