#include "checks/OrderQuery.h"

#include "data/Globals.h"
#include "grid/basADOFG.h"
#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "store/fdMZ7.h"

namespace tv {
namespace {

constexpr const char* kLineTitles =
    "時間|^項次|菜式名稱|^價別|單價|數量|金額|送廚別|備註|送廚單號|類別|點單人員";
constexpr int kLineCols = 12;
const std::string kHeaderSelect = "Select * From ORDERH";
const std::string kLineSelect =
    "SELECT "
    " OrderTime, ListNo, ItemName, PriceCap "
    " , Price, Qty, Amt, KPort, Remark, KPMark, TypeNo, POSID "
    " FROM ORDERI";
constexpr const char* kLineOrder = " ORDER BY OrderTime , ListNo";

// The first header row of the statement in gSQL.
OrderHeader readHeader() {
    Recordset rs = gConn.Execute(gSQL);
    auto text = [&](const char* name) { return rs(name).Value().text(); };
    OrderHeader header{text("OrderPID"), doubleText(Val(text("CustTotal"))),
                       Format(Variant(Val(text("OrderAmt"))), gAmtFmt),
                       Format(rs("FileDate").Value(), "hh:mm")};
    rs.Close();
    return header;
}

}  // namespace

void setUpOrderLinesGrid(FlexGrid& lines) {
    lines.setFormatString(kLineTitles);
    lines.setCols(kLineCols);
}

OrderHeader loadOrder(FlexGrid& lines, const Variant& orderPID, const Variant& opDate) {
    const std::string day = opDate.isEmpty() ? gOPDate : opDate.text();
    const std::string dayTest =
        day == gOPDate ? "OPDate is NULL" : "OPDate = " + QuotDate(Variant(day));
    const std::string order = QuotStr(orderPID);
    return loadOrderWhere(lines, " WHERE ORDERPID = " + order + "   AND " + dayTest,
                          " WHERE " + dayTest + "   AND ORDERPID = " + order);
}

OrderHeader loadOrderWhere(FlexGrid& lines, const std::string& headerWhere,
                           const std::string& linesWhere) {
    gSQL = kHeaderSelect + headerWhere;
    OrderHeader header = readHeader();
    gSQL = kLineSelect + linesWhere + kLineOrder;
    FGLoad(lines, gSQL);
    return header;
}

}  // namespace tv
