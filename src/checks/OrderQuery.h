#pragma once
// One order of a business day: its header from ORDERH and its lines from ORDERI, as the order
// detail window and the command line show them.

#include <string>

#include "grid/FlexGrid.h"
#include "runtime/Variant.h"

namespace tv {

// The header fields the detail window shows, in their display forms.
struct OrderHeader {
    std::string orderPID;  // 桌次
    std::string guests;    // 人數
    std::string amount;    // 消費金額
    std::string seatedAt;  // 入座時間, hh:mm
};

// Titles and columns of the lines grid.
void setUpOrderLinesGrid(FlexGrid& lines);

// Reads the order of the day (the open day gOPDate when the day is Empty or equals it: its rows
// carry no business date) into `lines`; the statements are built in gSQL. An order without a
// header row raises error 3021.
OrderHeader loadOrder(FlexGrid& lines, const Variant& orderPID, const Variant& opDate);

// The same with the conditions given: "Select * From ORDERH" & headerWhere for the header,
// the lines' select & linesWhere & their order for the lines.
OrderHeader loadOrderWhere(FlexGrid& lines, const std::string& headerWhere,
                           const std::string& linesWhere);

}  // namespace tv
