#pragma once
// The order detail window: one order's header and lines, read-only. Two return modes let the
// user choose lines of an open-day order to take back; the window only hands the choice back.

#include <QDialog>
#include <memory>
#include <string>

#include "runtime/Variant.h"

namespace Ui {
class fmQryOrder;
}

namespace tv {

struct OrderHeader;

class fmQryOrder : public QDialog {
    Q_OBJECT

  public:
    explicit fmQryOrder(QWidget* parent = nullptr);
    ~fmQryOrder() override;

    // The program's one detail window, loaded on first use and afterwards only hidden.
    static fmQryOrder& instance();

    // Shows the order of the business day (the open day gOPDate when opDate is Empty) modally.
    // True once the user closed the window; False when an error stopped it before showing.
    bool QryOrder(const Variant& orderPID, const Variant& opDate = Variant());
    // Dish return: lines of the open day are marked by clicks; True when the user left with
    // "選定菜式退菜" (the marked rows of the grid are the choice).
    bool QryReturn(const Variant& orderPID);
    // POS return: True when the user left with "選定菜式退單" on a line; the tag holds the line.
    bool POSReturn(const Variant& orderPID);

    // The order-entry layout: the open-day lines of an order, or only its last round, as rows
    // of ListNo, ItemName, price caption, Qty, Amt, Price, PriceType, ItemType, TypeNo, KPort.
    void DispOrderI(const Variant& orderPID);
    void DispLastOrderI(const Variant& orderPID);
    // The sum of column 4 over the data rows.
    double CalcTotal();

    // "" while a return mode is open; "R" or the POS-return record once one was chosen.
    const std::string& Tag() const { return tag_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void Load();
    void InitForm();
    void showModeButtons(bool dishReturn, bool posReturn);
    void showHeader(const OrderHeader& header);
    void lastLineCurrent();
    void enterReturnMode(bool dishReturn);
    bool waitForChoice();
    void appendOrderLines(const std::string& sql);

    void cmdCancel_Click();
    void cmdExit_Click();
    void cmdReturn_Click();
    void cmdPOSreturn_Click();
    void fgOrder_Click();

    std::unique_ptr<Ui::fmQryOrder> ui_;
    std::string tag_;
};

}  // namespace tv
