#include "checks/StoreChecks.h"

#include "data/Globals.h"
#include "runtime/DateSql.h"
#include "runtime/Globals.h"
#include "runtime/Host.h"

namespace tv {
namespace {

constexpr char kTab = '\t';

// A grid row from values in their default text forms, as `a & TAB & b & TAB …` builds it.
std::string rowText(std::initializer_list<Variant> values) {
    std::string row;
    for (const Variant& value : values) row += value.text() + kTab;
    return row;
}

// Puts the pointer back however the check ends.
struct HourglassScope {
    HourglassScope() { host().setMousePointer(MousePointer::Hourglass); }
    ~HourglassScope() { host().setMousePointer(MousePointer::Default); }
};

void addStoreDay(FlexGrid& grid, VbDate day, const std::string& store, bool orderRows) {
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
    for (; !orders.Eof(); orders.MoveNext()) {
        const double gift = Val(orders("Gift").Value().text());
        if (orderRows)
            grid.AddItem(rowText({Variant(day), Variant(store), orders("OrderPID").Value(),
                                  orders("SumQty").Value(), Variant(gift)}));
        total += gift;
    }
    grid.AddItem(
        rowText({Variant(day), Variant(store), Variant(""), Variant("合計:"), Variant(total)}));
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
        sql += " Having Sum(iif([ItemType] = 'S1', Qty, null)) * 2 ";
        sql += "   <> Sum(iif([ItemType] = 'A1', Qty, null)) ";
    }
    return sql;
}

void runSetMealCheck(FlexGrid& grid, const std::string& firstDay, const std::string& lastDay,
                     bool differencesOnly) {
    grid.setRows(1);
    gSQL = setMealStatement(firstDay, lastDay, differencesOnly);
    for (Recordset rs = gConn.Execute(gSQL); !rs.Eof(); rs.MoveNext())
        grid.AddItem(rowText({rs("OPDate").Value(), rs("OrderPID").Value(), rs("S1Qty").Value(),
                              rs("A1Qty").Value()}));
}

void runGiftCheck(FlexGrid& grid, const std::string& firstDay, const std::string& lastDay,
                  bool orderRows) {
    grid.setRows(1);
    const VbDate first = Variant(firstDay).toDate();
    const VbDate last = Variant(lastDay).toDate();
    HourglassScope hourglass;
    for (VbDate day = first; day <= last; day = day.addDays(1)) {
        gSQL = "SELECT OPDate, StoreID";
        gSQL += " From ORDERH ";
        gSQL += " Where OPDate = " + QuotDate(Variant(day));
        gSQL += " GROUP By OPDate, StoreID";
        gSQL += " Order By OPDate, StoreID";
        for (Recordset stores = gConn.Execute(gSQL); !stores.Eof(); stores.MoveNext())
            addStoreDay(grid, day, stores("StoreID").Value().text(), orderRows);
    }
}

}  // namespace tv
