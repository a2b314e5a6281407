// Every statement the program sends to a Jet database, built from its pieces exactly as the
// routines join them, run in order on one store database.

#include <string>
#include <vector>

#include "JetSqlFixture.h"
#include "store/DemoStore.h"

namespace tv::test {
namespace {

struct Case {
    std::string jet;
    std::string expect;
    std::string show = {};  // columns to compare, when not all
    std::string param = {};
};

const std::string kDay = "#2024/03/05 00:00:00#";  // QuotDate of 2024/03/05 on Jet

std::string setMealCheck(const std::string& first, const std::string& last, bool diffOnly) {
    return std::string("SELECT OPDate, OrderPID") +
           " , Sum(iif([ItemType] = 'S1', Qty, null)) as S1Qty" +
           "   , Sum(iif([ItemType] = 'A1', Qty, null)) as A1Qty" + " From vieworderi" +
           " Where OPDate >= " + first + "   AND OPDate <= " + last +
           "   AND ItemType in ('S1', 'S2', 'A1')" + " GROUP BY OPDate, OrderPID" +
           (diffOnly ? std::string(" Having Sum(iif([ItemType] = 'S1', Qty, null)) * 2 ") +
                           "   <> Sum(iif([ItemType] = 'A1', Qty, null)) "
                     : "");
}

std::string giftCheck(const std::string& store) {
    return std::string("SELECT i.OPDate, h.StoreID, i.OrderPID") + " , Sum(Qty) as SumQty" +
           "   , Sum(Qty) \\ 2 as Gift " + " From orderi i inner join orderh h " +
           "   on i.opdate = h.opdate " + "      and i.orderpid = h.orderpid " +
           " Where i.OPDate = " + kDay + "   and h.StoreID = " + store +
           "   and i.ItemName in ('特種龜苓膏','靈芝龜苓膏') " +
           " GROUP By i.OPDate, h.StoreID, i.OrderPID " +
           " Order By i.OPDate, h.StoreID, i.OrderPID ";
}

const std::string kLinesHead = std::string("SELECT ") + " OrderTime, ListNo, ItemName, PriceCap " +
                               " , Price, Qty, Amt, KPort, Remark, KPMark, TypeNo, POSID " +
                               " FROM ORDERI";

std::string backupHead(bool withDay) {
    return std::string("SELECT ") + "'S01'" + " as StoreID, " +
           (withDay ? std::string("'2024/03/05'") + " as OPDate, " : "");
}

std::string clear(const std::string& table, const std::string& column) {
    return "DELETE FROM " + table + " WHERE " + column + " = " + kDay;
}

std::vector<Case> programStatements() {
    const std::string day1 = "#2024/03/01 00:00:00#";
    const std::string sets =
        "2024-03-04 00:00:00|A01-0001|1|2;2024-03-05 00:00:00|A01-0002|1|3;"
        "2024-03-05 00:00:00|A01-0003|NULL|NULL;"
        "2024-03-05 00:00:00|B01-0001|2|NULL";
    return {
        // Set-meal check: all orders; difference only (empty sums never differ); first day
        // after last; a date field that is no date (QuotDate gives NULL).
        {setMealCheck(day1, kDay, false), sets},
        {setMealCheck(day1, kDay, true), "2024-03-05 00:00:00|A01-0002|1|3"},
        {setMealCheck(kDay, day1, false), ""},
        {setMealCheck("NULL", kDay, false), ""},
        // Gift-voucher check: stores of the day, then per store Sum(Qty) \ 2 (3 → 1, 5 → 2).
        {std::string("SELECT OPDate, StoreID") + " From ORDERH " + " Where OPDate = " + kDay +
             " GROUP By OPDate, StoreID" + " Order By OPDate, StoreID",
         "2024-03-05 00:00:00|S01;2024-03-05 00:00:00|S02"},
        {giftCheck("'S01'"),
         "2024-03-05 00:00:00|S01|A01-0002|3|1;2024-03-05 00:00:00|S01|A01-0003|5|2"},
        {giftCheck("'S02'"), ""},
        // Order detail: a closed day and the open day (OPDate NULL); keys compare without case.
        {"Select * From ORDERH WHERE ORDERPID = 'A01-0002'   AND OPDate = " + kDay, "2|S01",
         "RNo,StoreID"},
        {std::string("Select * From ORDERH") + " WHERE ORDERPID = 'A01-0009'" +
             "   AND OPDate is NULL",
         "5|S01", "RNo,StoreID"},
        {kLinesHead + " WHERE OPDate = " + kDay + "   AND ORDERPID = 'a01-0002'" +
             " ORDER BY OrderTime , ListNo",
         "12:00:00|1|雙人套餐|1;12:00:00|2|紅茶|3;12:10:00|3|特種龜苓膏|3",
         "OrderTime,ListNo,ItemName,Qty"},
        {kLinesHead + " WHERE OPDate is NULL" + "   AND ORDERPID = 'A01-0009'" +
             " ORDER BY OrderTime , ListNo",
         "1;2;3", "ListNo"},
        // Returns: the open day or the business day; the POS return only the open day.
        {"Select * From ORDERH WHERE ORDERPID = 'A01-0009'   AND (OPDate is NULL OR OPDate = " +
             kDay + ")",
         "5", "RNo"},
        {kLinesHead + " WHERE ORDERPID = 'A01-0002'" +
             "   AND (OPDate is NULL OR OPDate = " + kDay + ")" + " ORDER BY OrderTime , ListNo",
         "1;2;3", "ListNo"},
        {"Select * From ORDERH WHERE ORDERPID = 'A01-0002'   AND OPDate is NULL", ""},
        {std::string("SELECT * FROM ORDERI") + " WHERE OPDate is NULL" +
             "   AND ORDERPID = 'A01-0009'" + " ORDER BY OrderTime, ListNo",
         "1|紅茶;2|綠茶;3|奶茶", "ListNo,ItemName"},
        {std::string("SELECT * FROM ORDERI") + " WHERE OPDate is NULL " +
             "   AND ORDERPID = 'A01-0009'" + " ORDER BY RNo Desc",
         "13;12;11", "RNo"},
        {std::string("SELECT * FROM ORDERI") + " WHERE OPDate is NULL " +
             "   AND ORDERPID = 'A01-0009'" + "   AND OrderTime = '18:05:00'" + " ORDER BY ListNo",
         "2;3", "ListNo"},
        // Server time.
        {"Select Now() as SysDate", "2024-03-05 14:30:15"},
        // Parameter store: read, update of an absent key, insert, update, read back.
        {std::string("Select * ") + " from xxPARAM" + " WHERE ParamID = 'OPDATE'", "2024/03/05",
         "ParamValue"},
        {std::string("Update xxPARAM ") + " Set ParamValue = 'S01'" + " , UpdDate = now()" +
             " WHERE ParamID = 'StoreID'",
         "changes=0"},
        {std::string("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) ") + " VALUES ( " +
             "'StoreID'" + " , " + "'S01'" + " , " + "now()" + ")",
         "changes=1"},
        {std::string("Update xxPARAM ") + " Set ParamValue = 'S02'" + " , UpdDate = now()" +
             " WHERE ParamID = 'StoreID'",
         "changes=1"},
        {"Select *  from xxPARAM WHERE ParamID = 'storeid'",
         "S02|2024-03-05 14:30:15|2024-03-05 14:30:15", "ParamValue,FileDate,UpdDate"},
        // Record queries and the next row number (an empty table gives Null).
        {"SELECT * from ORDERH WHERE RNo = 3", "A01-0003", "OrderPID"},
        {"SELECT * from ORDERH WHERE OrderPID = 'A01-0003'", "3", "RNo"},
        {std::string("Select * ") + " From ORDERH" +
             " Where StoreID = 's02' And OPDate >= #3/5/2024#",
         "4", "RNo"},
        {std::string("Select * ") + " From ORDERH" + " Where RNo = 4", "B01-0001", "OrderPID"},
        {"Select Max(RNo) + 1 NewRNo From ORDERH", "6"},
        {"Select Max(RNo) + 1 NewRNo From INVOICE", "NULL"},
        // Edit lock: check, take, release.
        {std::string("SELECT EditInfo, EditTime ") + " FROM TXLOCK" + " WHERE RNo = 12",
         "NULL|NULL"},
        {"UPDATE TXLOCK SET  EditInfo = 'WS01',  EditTime = now() WHERE RNo = 12", "changes=1"},
        {"SELECT EditInfo, EditTime  FROM TXLOCK WHERE RNo = 12", "WS01|2024-03-05 14:30:15"},
        {"UPDATE TXLOCK SET  EditInfo = '',  EditTime = now() WHERE RNo = 12", "changes=1"},
        {"SELECT EditInfo, EditTime  FROM TXLOCK WHERE RNo = 12", "|2024-03-05 14:30:15"},
        // Number sequence row.
        {std::string("Select * From xxNO") + " Where NoCode = 'ORD'" + "   And NoBy = 'A'", "7",
         "NoNext"},
        // Table dump; text import with a #date# turned into '…' and '007' kept as text; a text
        // that is no date is refused by the date column.
        {"SELECT * FROM SHIFT", "A|早班"},
        {std::string("INSERT INTO M_SLIP ( SlipDate,SlipNo,Amt,Remark ) ") +
             " Values ( '2005/01/31','007',NULL,'O''Neil' ) ",
         "changes=1"},
        {"SELECT SlipDate, SlipNo, Remark FROM M_SLIP WHERE SlipNo = '007'",
         "2005-01-31 00:00:00|007|O'Neil"},
        {"INSERT INTO M_SLIP ( SlipDate,SlipNo )  Values ( 'test','008' ) ",
         "#-2147217913#Data type mismatch in criteria expression."},
        {"SELECT Count(*) FROM M_SLIP WHERE SlipNo = '008'", "0"},
        // Message catalogue's prepared query.
        {"Select * From Msg Where MsgID = ?", "找不到資料列 %%1", "MsgText", "ErrorRNo"},
        // Activity log without and with a remark; code table.
        {std::string("INSERT INTO xxAPLOG ( ") + " UserID, " + " LoginWS, " + " ProgID, " +
             " ActionID, " + " LogMsg, " + " FileDate " + " ) VALUES ( " + "'u01'" + ", " +
             "'WS01'" + ", " + "'MZ72'" + ", " + "'LOGIN'" + ", " + "'It''s ok'" + ", " + "now()" +
             ") ",
         "changes=1"},
        {std::string("INSERT INTO xxAPLOG ( ") + " UserID, " + " LoginWS, " + " ProgID, " +
             " ActionID, " + " LogMsg, " + " Remark, " + " FileDate " + " ) VALUES ( " + "'u01'" +
             ", " + "'WS01'" + ", " + "'MZ72'" + ", " + "'LOGOUT'" + ", " + "'bye'" + ", " +
             "'r1'" + ", " + "now()" + ") ",
         "changes=1"},
        {"SELECT ActionID, LogMsg, Remark, FileDate FROM xxAPLOG ORDER BY RNo",
         "LOGIN|It's ok|none|2024-03-05 14:30:15;LOGOUT|bye|r1|2024-03-05 14:30:15"},
        {std::string("Select * ") + " from xxCODE " + " WHERE CodeType = 'PayType'" +
             "   AND Code = '2'",
         "簽帳", "Dscp"},
        // Store settings and lookups.
        {std::string("Select * FROM MENUTYPE") + " WHERE TypeNo = 3", "中", "Price2Cap"},
        {std::string("Select * ") + " from SHIFT " + " WHERE ShiftID = 'A'", "早班", "ShiftName"},
        {std::string("SELECT Code, Dscp") + " From XXCODE" + " WHERE CodeType = 'PayType'" +
             "   AND Code in ('1', '2', '3')" + " ORDER BY Code",
         "1|信用卡;2|簽帳"},
        // Daily backup of 2024/03/05, eight tables.
        {backupHead(true) + " UserID, CustTotal, " + " OrderAmt, Service, Tax, Discount, " +
             " CheckAmt, CashAmt, CardAmt, SignAmt, " + " PPayAmt, OtherAmt, POSID, Remark," +
             " FileDate, UpdDate " + " From M_CHECK" + " WHERE OPDate = " + kDay,
         "S01|2024/03/05|u01|880", "StoreID,OPDate,UserID,CheckAmt"},
        {backupHead(true) + " CheckDate, ShiftID," + " ShiftName, CheckNo, BillTime, OrderAmt," +
             " Service, Discount, Tax, CheckAmt," +
             " CashAmt, PayType, CustNo, VIPNo, CustTotal, " +
             " CustCount01, CustCount02, CustCount03, CustCount04, " + " ServID, UserID, POSID, " +
             " DelMark , Remark, FileDate, UpdDate " + " From OCHECK" + " WHERE OPDate = " + kDay +
             " ORDER BY CheckNo",
         "S01|C001;S01|C002", "StoreID,CheckNo"},
        {backupHead(true) + " OrderPID, OrderDate, AreaNo, TblNo," +
             " TblName, TblSeq, OrderAmt, CheckNo," + " BillTime, CustTotal," +
             " CustCount01, CustCount02, CustCount03, CustCount04," +
             " ServID, UserID, Remark, POSID, " + " FileDate, UpdDate " + " From ORDERH" +
             " WHERE OPDate = " + kDay + " ORDER BY RNo",
         "2024/03/05|A01-0002;2024/03/05|A01-0003;2024/03/05|B01-0001", "OPDate,OrderPID"},
        {backupHead(true) + " OrderDate, OrderPID, OrderTime," + " TblName, TblSeq, TypeNo," +
             " ListNo, ItemName, ItemType, Price," + " Qty, Amt, PriceType, PriceCap," +
             " KPort, POSID, DelMark, KPMark," + " Remark , FileDate, UpdDate" + " From ORDERI" +
             " WHERE OPDate = " + kDay + " ORDER BY RNo",
         "A01-0002|1;A01-0002|2;A01-0002|3;A01-0003|1;A01-0003|2;A01-0003|3;B01-0001|1;"
         "B01-0001|2",
         "OrderPID,ListNo"},
        {backupHead(true) + " CheckNo, InvMonth, InvDate, InvType, " + " InvNo, BNo, SCharge, " +
             " InvAmt, DelMark, UserID, POSID," + " Remark, FileDate, UpdDate" + " From INVOICE" +
             " WHERE OPDate = " + kDay + " ORDER BY RNo",
         ""},
        {backupHead(false) + " SCDate, SCFlag, MatName, " + " BBDate, BBQty, InQty, ScrapQty," +
             " SaleQty, SCQty, Remark, FileDate," + " UpdDate" + " FROM MATRPT" +
             " WHERE SCDate = " + kDay + " ORDER BY RNo",
         "S01|2024-03-05 00:00:00|仙草", "StoreID,SCDate,MatName"},
        {backupHead(false) + " OrderDate, OrderNo, MatName, " + " Qty, Remark, FileDate," +
             " UpdDate" + " FROM MATORDER" + " WHERE OrderDate = " + kDay + " ORDER BY RNo",
         ""},
        {backupHead(false) + " SlipDate, SlipType, SlipNo, " +
             " SlipItem, SlipCode, Amt, UserID, " + " UPdUserID, Remark, FileDate, UpdDate " +
             " From M_SLIP " + " WHERE SlipDate = " + kDay + " ORDER BY RNo ",
         "P01", "SlipNo"},
        // CSV reload (a date value becomes the dialect's literal), then clearing the day in
        // eight tables; the open day stays.
        {std::string("INSERT INTO MATORDER ( OrderNo,OrderDate,MatName,Qty ) ") + " Values ( " +
             "'M-01',#2024/03/05 00:00:00#,'紅豆',5" + " ) ",
         "changes=1"},
        {clear("M_CHECK", "OPDate"), "changes=1"},
        {clear("ORDERI", "OPDate"), "changes=8"},
        {clear("ORDERH", "OPDate"), "changes=3"},
        {clear("INVOICE", "OPDate"), "changes=0"},
        {clear("OCHECK", "OPDate"), "changes=2"},
        {clear("M_SLIP", "SlipDate"), "changes=1"},
        {clear("MATRPT", "SCDate"), "changes=1"},
        {clear("MATORDER", "OrderDate"), "changes=1"},
        {"SELECT Count(*) FROM ORDERI WHERE OPDate is NULL", "3"},
        // Deletes by key, by row number, by condition and of a whole table; a value with an
        // apostrophe put between quotes unchanged leaves a text open.
        {"DELETE From xxCODE WHERE Code = '9'", "changes=1"},
        {"DELETE FROM xxCODE WHERE Code = 'O'Neil' ",
         "#-2147217900#Syntax error in string in query expression '' '."},
        {"DELETE FROM M_SLIP WHERE RNo = 99", "changes=0"},
        {"DELETE From xxCODE WHERE CodeType = 'PayType' And Code > '3'", "changes=1"},
        {"DELETE From xxNO", "changes=1"},
    };
}

TEST_F(JetSqlTest, ProgramStatementsRunWithJetResults) {
    for (const auto& [table, column] : {std::pair{"M_SLIP", "SlipDate"},
                                        {"xxPARAM", "FileDate"},
                                        {"xxAPLOG", "FileDate"},
                                        {"MATORDER", "OrderDate"}}) {
        dateTrigger(table, column);
    }
    for (const Case& c : programStatements()) {
        EXPECT_EQ(run(c.jet, c.show, c.param), c.expect) << c.jet;
    }
}

// The query plan of a translated statement on the store database: one "detail" line per step.
std::vector<std::string> queryPlan(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> steps;
    EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        steps.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return steps;
}

// The two checks' statements, translated for the store schema, are served by its indexes: no
// step reads a whole table.
TEST_F(JetSqlTest, ChecksUseTheStoreIndexes) {
    const auto file = temp_ / "store.db";
    createStoreDatabase(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    jet::registerFunctions(db);
    const jet::Schema schema = driver::readSchema(db);
    const std::string day1 = "#2024/03/01 00:00:00#";
    const std::pair<std::string, std::vector<std::string>> checks[] = {
        {setMealCheck(day1, kDay, true), {"ORDERI USING INDEX ORDERI_ItemType"}},
        {setMealCheck(day1, kDay, false), {"ORDERI USING INDEX ORDERI_ItemType"}},
        {giftCheck("'S01'"),
         {"SEARCH h USING INDEX ORDERH_Store (OPDate=? AND StoreID=?)",
          "SEARCH i USING INDEX ORDERI_Order (OPDate=? AND OrderPID=?)"}},
    };
    for (const auto& [jet, indexes] : checks) {
        const auto plan = queryPlan(db, jet::translate(jet, schema));
        std::string text;
        for (const std::string& step : plan) {
            text += step + "\n";
            EXPECT_FALSE(step.starts_with("SCAN ") && step.find("INDEX") == std::string::npos)
                << step;
        }
        for (const std::string& index : indexes)
            EXPECT_NE(text.find(index), std::string::npos) << index << " in\n" << text;
    }
    sqlite3_close(db);
}

}  // namespace
}  // namespace tv::test
