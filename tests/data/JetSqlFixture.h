#pragma once
// A small store database in a temp folder with the Jet functions registered, and a runner that
// translates a Jet statement, runs it and renders the outcome as one line of text.

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/SqliteValues.h"
#include "data/jet/JetSql.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"

namespace tv::test {

// Text columns are TEXT (so '007' stays text), keys COLLATE NOCASE, dates DATETIME.
inline constexpr const char* kStoreSchema = R"sql(
CREATE TABLE ORDERH (RNo INTEGER PRIMARY KEY, OPDate DATETIME, StoreID TEXT COLLATE NOCASE,
  OrderPID TEXT COLLATE NOCASE, OrderDate DATETIME, AreaNo TEXT, TblNo TEXT, TblName TEXT,
  TblSeq INTEGER, OrderAmt CURRENCY, CheckNo TEXT, BillTime DATETIME, CustTotal INTEGER,
  CustCount01 INTEGER, CustCount02 INTEGER, CustCount03 INTEGER, CustCount04 INTEGER,
  ServID TEXT, UserID TEXT, Remark TEXT, POSID TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY, OPDate DATETIME, OrderDate DATETIME,
  OrderPID TEXT COLLATE NOCASE, OrderTime TEXT, TblName TEXT, TblSeq INTEGER, TypeNo INTEGER,
  ListNo INTEGER, ItemName TEXT COLLATE NOCASE, ItemType TEXT COLLATE NOCASE, Price CURRENCY,
  Qty INTEGER, Amt CURRENCY, PriceType TEXT, PriceCap TEXT, KPort TEXT, POSID TEXT,
  DelMark TEXT, KPMark TEXT, Remark TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE VIEW vieworderi AS SELECT * FROM ORDERI;
CREATE TABLE xxPARAM (ParamID TEXT COLLATE NOCASE, ParamValue TEXT, FileDate DATETIME,
  UpdDate DATETIME);
CREATE TABLE xxNO (NoCode TEXT COLLATE NOCASE, NoBy TEXT COLLATE NOCASE, NoNext INTEGER,
  FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE xxAPLOG (RNo INTEGER PRIMARY KEY, UserID TEXT, LoginWS TEXT, ProgID TEXT,
  ActionID TEXT, LogMsg TEXT, Remark TEXT DEFAULT 'none', FileDate DATETIME);
CREATE TABLE xxCODE (CodeType TEXT COLLATE NOCASE, Code TEXT COLLATE NOCASE, Dscp TEXT);
CREATE TABLE MENUTYPE (TypeNo INTEGER, Price1Cap TEXT, Price2Cap TEXT, Price3Cap TEXT);
CREATE TABLE SHIFT (ShiftID TEXT COLLATE NOCASE, ShiftName TEXT);
CREATE TABLE Msg (MsgID TEXT COLLATE NOCASE, MsgText TEXT);
CREATE TABLE TXLOCK (RNo INTEGER PRIMARY KEY, EditInfo TEXT, EditTime DATETIME);
CREATE TABLE M_CHECK (RNo INTEGER PRIMARY KEY, OPDate DATETIME, UserID TEXT, CustTotal INTEGER,
  OrderAmt CURRENCY, Service CURRENCY, Tax CURRENCY, Discount CURRENCY, CheckAmt CURRENCY,
  CashAmt CURRENCY, CardAmt CURRENCY, SignAmt CURRENCY, PPayAmt CURRENCY, OtherAmt CURRENCY,
  POSID TEXT, Remark TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE OCHECK (RNo INTEGER PRIMARY KEY, OPDate DATETIME, CheckDate DATETIME,
  ShiftID TEXT, ShiftName TEXT, CheckNo TEXT, BillTime DATETIME, OrderAmt CURRENCY,
  Service CURRENCY, Discount CURRENCY, Tax CURRENCY, CheckAmt CURRENCY, CashAmt CURRENCY,
  PayType TEXT, CustNo TEXT, VIPNo TEXT, CustTotal INTEGER, CustCount01 INTEGER,
  CustCount02 INTEGER, CustCount03 INTEGER, CustCount04 INTEGER, ServID TEXT, UserID TEXT,
  POSID TEXT, DelMark TEXT, Remark TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE INVOICE (RNo INTEGER PRIMARY KEY, OPDate DATETIME, CheckNo TEXT, InvMonth TEXT,
  InvDate DATETIME, InvType TEXT, InvNo TEXT, BNo TEXT, SCharge CURRENCY, InvAmt CURRENCY,
  DelMark TEXT, UserID TEXT, POSID TEXT, Remark TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE MATRPT (RNo INTEGER PRIMARY KEY, SCDate DATETIME, SCFlag TEXT, MatName TEXT,
  BBDate DATETIME, BBQty INTEGER, InQty INTEGER, ScrapQty INTEGER, SaleQty INTEGER,
  SCQty INTEGER, Remark TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE MATORDER (RNo INTEGER PRIMARY KEY, OrderDate DATETIME, OrderNo TEXT,
  MatName TEXT, Qty INTEGER, Remark TEXT, FileDate DATETIME, UpdDate DATETIME);
CREATE TABLE M_SLIP (RNo INTEGER PRIMARY KEY, SlipDate DATETIME, SlipType TEXT, SlipNo TEXT,
  SlipItem TEXT, SlipCode TEXT, Amt CURRENCY, UserID TEXT, UPdUserID TEXT, Remark TEXT,
  FileDate DATETIME, UpdDate DATETIME);
)sql";

// Three days of a store: 2024-03-04, 2024-03-05 and the open day (OPDate NULL).
inline constexpr const char* kStoreData = R"sql(
INSERT INTO ORDERH (RNo, OPDate, StoreID, OrderPID) VALUES
  (1, '2024-03-04 00:00:00', 'S01', 'A01-0001'), (2, '2024-03-05 00:00:00', 'S01', 'A01-0002'),
  (3, '2024-03-05 00:00:00', 'S01', 'A01-0003'), (4, '2024-03-05 00:00:00', 'S02', 'B01-0001'),
  (5, NULL, 'S01', 'A01-0009');
INSERT INTO ORDERI (RNo, OPDate, OrderPID, OrderTime, ListNo, ItemName, ItemType, Qty) VALUES
  (1, '2024-03-04 00:00:00', 'A01-0001', '11:00:00', 1, '雙人套餐', 'S1', 1),
  (2, '2024-03-04 00:00:00', 'A01-0001', '11:00:00', 2, '紅茶', 'A1', 2),
  (3, '2024-03-05 00:00:00', 'A01-0002', '12:00:00', 1, '雙人套餐', 'S1', 1),
  (4, '2024-03-05 00:00:00', 'A01-0002', '12:00:00', 2, '紅茶', 'A1', 3),
  (5, '2024-03-05 00:00:00', 'A01-0002', '12:10:00', 3, '特種龜苓膏', 'N1', 3),
  (6, '2024-03-05 00:00:00', 'A01-0003', '12:30:00', 1, '加點餐', 'S2', 1),
  (7, '2024-03-05 00:00:00', 'A01-0003', '12:30:00', 2, '靈芝龜苓膏', 'N1', 2),
  (8, '2024-03-05 00:00:00', 'A01-0003', '12:40:00', 3, '特種龜苓膏', 'N1', 3),
  (9, '2024-03-05 00:00:00', 'B01-0001', '13:00:00', 1, '雙人套餐', 'S1', 2),
  (10, '2024-03-05 00:00:00', 'B01-0001', '13:00:00', 2, '其他龜苓膏', 'N1', 4),
  (11, NULL, 'A01-0009', '18:00:00', 1, '紅茶', 'N1', 1),
  (12, NULL, 'A01-0009', '18:05:00', 2, '綠茶', 'N1', 1),
  (13, NULL, 'A01-0009', '18:05:00', 3, '奶茶', 'N1', 2);
INSERT INTO xxPARAM VALUES ('OPDATE', '2024/03/05', '2024-01-01 08:00:00', NULL);
INSERT INTO xxNO VALUES ('ORD', 'A', 7, '2024-01-01 08:00:00', NULL);
INSERT INTO xxCODE VALUES ('PayType', '1', '信用卡'), ('PayType', '2', '簽帳'),
  ('PayType', '4', '現金'), ('Tmp', '9', 'x');
INSERT INTO MENUTYPE VALUES (3, '大', '中', '小');
INSERT INTO SHIFT VALUES ('A', '早班');
INSERT INTO Msg VALUES ('ErrorRNo', '找不到資料列 %%1');
INSERT INTO TXLOCK VALUES (12, NULL, NULL);
INSERT INTO M_CHECK (RNo, OPDate, UserID, CheckAmt) VALUES (1, '2024-03-05 00:00:00', 'u01', 880);
INSERT INTO OCHECK (RNo, OPDate, CheckNo) VALUES (1, '2024-03-05 00:00:00', 'C002'),
  (2, '2024-03-05 00:00:00', 'C001');
INSERT INTO MATRPT (RNo, SCDate, MatName) VALUES (1, '2024-03-05 00:00:00', '仙草');
INSERT INTO M_SLIP (RNo, SlipDate, SlipNo) VALUES (1, '2024-03-05 00:00:00', 'P01');
)sql";

class JetSqlTest : public RuntimeTest {
  protected:
    JetSqlTest() {
        const std::string file = (temp_ / "MZ7.db").string();
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        jet::registerFunctions(db_);
        exec(std::string("BEGIN;") + kStoreSchema + kStoreData + "COMMIT;");
        schema_ = driver::readSchema(db_);
        schema_.query = [this](const std::string& sql) { return texts(sql); };
    }

    std::vector<std::string> texts(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::vector<std::string> out;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(stmt);
        return out;
    }
    ~JetSqlTest() override { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
        sqlite3_free(message);
    }

    // Normalises every value written to a date column, as the driver does per connection.
    void dateTrigger(const std::string& table, const std::string& column) {
        exec("CREATE TEMP TRIGGER " + table + "_" + column + " AFTER INSERT ON " + table +
             " BEGIN UPDATE " + table + " SET " + column + " = JETDATE(new." + column +
             ") WHERE rowid = new.rowid; END");
    }

    // Rows as "a|b;c|d" (NULL for Null), sorted unless the statement orders them, with only
    // the columns named in show ("RNo,OPDate") when it is given; a statement without rows gives
    // "changes=n"; a failure gives "#number#description" (the form the registered functions
    // use) or "sqlite: message".
    std::string run(const std::string& jetSql, const std::string& show = {},
                    const std::string& param = {}) {
        std::string sql;
        try {
            sql = jet::translate(jetSql, schema_);
        } catch (const VbError& e) {
            return "#" + std::to_string(e.number()) + "#" + e.description();
        }
        const bool ordered = jetSql.find("ORDER BY") != std::string::npos ||
                             jetSql.find("Order By") != std::string::npos;
        return runSqlite(sql, show, param, ordered);
    }

    std::string runSqlite(const std::string& sql, const std::string& show = {},
                          const std::string& param = {}, bool ordered = true) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            return "sqlite: " + std::string(sqlite3_errmsg(db_)) + " in " + sql;
        }
        if (!param.empty()) sqlite3_bind_text(stmt, 1, param.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> rows;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.push_back(row(stmt, show));
        const bool returnsRows = sqlite3_column_count(stmt) > 0;
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            const std::string message = sqlite3_errmsg(db_);
            return message.front() == '#' ? message : "sqlite: " + message;
        }
        if (!returnsRows) return "changes=" + std::to_string(sqlite3_changes(db_));
        if (!ordered) std::sort(rows.begin(), rows.end());
        std::string out;
        for (const std::string& r : rows) out += (out.empty() ? "" : ";") + r;
        return out;
    }

    static std::string row(sqlite3_stmt* stmt, const std::string& show) {
        std::vector<int> columns;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) columns.push_back(i);
        if (!show.empty()) {
            columns.clear();
            for (size_t at = 0; at <= show.size();) {
                const size_t comma = std::min(show.find(',', at), show.size());
                const std::string name = show.substr(at, comma - at);
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    if (name == sqlite3_column_name(stmt, i)) columns.push_back(i);
                }
                at = comma + 1;
            }
        }
        std::string out;
        for (size_t k = 0; k < columns.size(); ++k) {
            const auto* text = sqlite3_column_text(stmt, columns[k]);
            out += (k ? "|" : "") +
                   (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("NULL"));
        }
        return out;
    }

    sqlite3* db_ = nullptr;
    jet::Schema schema_;
};

}  // namespace tv::test
