#include "checks/StoreChecks.h"

#include <algorithm>

#include "data/Globals.h"
#include "runtime/DateSql.h"
#include "runtime/Globals.h"
#include "runtime/Host.h"
#include "runtime/VbError.h"

namespace tv {
namespace {

constexpr char kTab = '\t';

// A grid row from cell texts, as `a & TAB & b & TAB …` builds it, in a buffer kept between
// rows.
class RowText {
  public:
    std::string_view operator()(std::initializer_list<std::string_view> cells) {
        row_.clear();
        for (std::string_view cell : cells) (row_ += cell) += kTab;
        return row_;
    }

  private:
    std::string row_;
};

// The default text of a date: the rows of a day come together, so each day is formatted once.
class DayText {
  public:
    const std::string& operator()(const Variant& day) {
        const bool date = day.kind() == Variant::Kind::Date;
        if (!date || !known_ || day.toDate().serial() != serial_) {
            text_ = day.text();
            known_ = date;
            if (date) serial_ = day.toDate().serial();
        }
        return text_;
    }

  private:
    bool known_ = false;
    double serial_ = 0;
    std::string text_;
};

// Puts the pointer back however the check ends.
struct HourglassScope {
    HourglassScope() { host().setMousePointer(MousePointer::Hourglass); }
    ~HourglassScope() { host().setMousePointer(MousePointer::Default); }
};

void addStoreDay(FlexGrid& grid, VbDate day, const std::string& dayText, const std::string& store,
                 bool orderRows, RowText& rowText) {
    gSQL = "SELECT i.OPDate, h.StoreID, i.OrderPID";
    gSQL += " , Sum(Qty) as SumQty";
    gSQL += "   , Sum(Qty) \\ 2 as Gift ";
    gSQL += " From orderi i inner join orderh h ";
    gSQL += "   on i.opdate = h.opdate ";
    gSQL += "      and i.orderpid = h.orderpid ";
    gSQL += " Where i.OPDate = " + QuotDate(Variant(day));
    gSQL += "   and h.StoreID = " + QuotStr(Variant(store));
    gSQL += "   and i.ItemName in ('特種龜苓膏','靈芝龜苓膏') ";
    gSQL += " GROUP By i.OPDate, h.StoreID, i.OrderPID ";
    gSQL += " Order By i.OPDate, h.StoreID, i.OrderPID ";
    Recordset orders = gConn.Execute(gSQL);
    double total = 0;
    if (!orders.Eof()) {
        const Field giftField = orders("Gift");
        const Field order = orders("OrderPID");
        const Field sumQty = orders("SumQty");
        for (; !orders.Eof(); orders.MoveNext()) {
            const double gift = Val(giftField.Value().text());
            if (orderRows)
                grid.AddItem(rowText({dayText, store, order.Value().text(), sumQty.Value().text(),
                                      Variant(gift).text()}));
            total += gift;
        }
    }
    grid.AddItem(rowText({dayText, store, "", "合計:", Variant(total).text()}));
}

// A stop asked for inside a statement ends the statement with an error: a stop all the same.
template <class Body>
bool stoppable(Progress& progress, double done, Body&& body) {
    try {
        return body();
    } catch (...) {
        if (!progress.report(done)) return false;
        throw;
    }
}

// The date a date field's text stands for; error 13 for a text that is no date.
VbDate checkDate(const std::string& text) {
    const Variant value(text);
    if (!IsDate(value)) raise(err::kTypeMismatch);
    return value.toDate();
}

}  // namespace

std::string setMealStatement(const std::string& firstDay, const std::string& lastDay,
                             bool differencesOnly) {
    std::string sql = "SELECT OPDate, OrderPID";
    sql += " , Sum(iif([ItemType] = 'S1', Qty, null)) as S1Qty";
    sql += "   , Sum(iif([ItemType] = 'A1', Qty, null)) as A1Qty";
    sql += " From vieworderi";
    sql += " Where OPDate >= " + QuotDate(Variant(firstDay));
    sql += "   AND OPDate <= " + QuotDate(Variant(lastDay));
    sql += "   AND ItemType in ('S1', 'S2', 'A1')";
    sql += " GROUP BY OPDate, OrderPID";
    if (differencesOnly) {
        // An empty sum counts as none: an order with set meals and no items (or items and no
        // set meal) is exactly what this mode looks for, and a comparison with Null never is.
        sql += " Having Sum(iif([ItemType] = 'S1', Qty, 0)) * 2 ";
        sql += "   <> Sum(iif([ItemType] = 'A1', Qty, 0)) ";
    }
    return sql;
}

bool runSetMealCheck(FlexGrid& grid, const std::string& firstDay, const std::string& lastDay,
                     bool differencesOnly, Progress& progress) {
    grid.setRows(1);
    // A text that is no date would compare with NULL and find nothing, which in difference mode
    // reads as "no problem orders".
    const VbDate first = checkDate(firstDay);
    const VbDate last = checkDate(lastDay);
    gSQL = setMealStatement(firstDay, lastDay, differencesOnly);
    // The rows come day by day, so the day of the latest row tells how far the check got.
    const double days = std::max(1.0, last.serial() - first.serial() + 1);
    double done = 0;
    return stoppable(progress, done, [&] {
        Recordset rs = gConn.Execute(gSQL);
        if (rs.Eof()) return true;
        const Field opDate = rs("OPDate");
        const Field order = rs("OrderPID");
        const Field s1 = rs("S1Qty");
        const Field a1 = rs("A1Qty");
        RowText rowText;
        DayText dayText;
        for (; !rs.Eof(); rs.MoveNext()) {
            const Variant day = opDate.Value();
            grid.AddItem(rowText(
                {dayText(day), order.Value().text(), s1.Value().text(), a1.Value().text()}));
            if (day.kind() == Variant::Kind::Date)
                done = (day.toDate().serial() - first.serial()) / days;
            if (!progress.report(done)) return false;
        }
        return true;
    });
}

bool runGiftCheck(FlexGrid& grid, const std::string& firstDay, const std::string& lastDay,
                  bool orderRows, Progress& progress) {
    grid.setRows(1);
    const VbDate first = Variant(firstDay).toDate();
    const VbDate last = Variant(lastDay).toDate();
    HourglassScope hourglass;
    const double days = std::max(1.0, last.serial() - first.serial() + 1);
    RowText rowText;
    // A stop leaves out the day it came in, so every store and day listed has its total row.
    for (VbDate day = first; day <= last; day = day.addDays(1)) {
        const std::string dayText = Variant(day).text();
        const double done = (day.serial() - first.serial()) / days;
        const int rowsBefore = grid.Rows();
        const bool dayDone = stoppable(progress, done, [&] {
            if (!progress.report(done)) return false;
            gSQL = "SELECT OPDate, StoreID";
            gSQL += " From ORDERH ";
            gSQL += " Where OPDate = " + QuotDate(Variant(day));
            gSQL += " GROUP By OPDate, StoreID";
            gSQL += " Order By OPDate, StoreID";
            for (Recordset stores = gConn.Execute(gSQL); !stores.Eof(); stores.MoveNext())
                addStoreDay(grid, day, dayText, stores("StoreID").Value().text(), orderRows,
                            rowText);
            return true;
        });
        if (!dayDone) {
            grid.setRows(rowsBefore);
            return false;
        }
    }
    return true;
}

}  // namespace tv
