#include "data/basADODB.h"

#include <array>
#include <optional>

#include "runtime/DateSql.h"
#include "runtime/ErrReport.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "runtime/VbDate.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

// ---- Connections and dialects ----

// A new connection object in the variable, set up and opened; true once Open returned.
bool connect(const char* tag, Reporter report, Connection& conn, int timeout,
             const std::string& connectionString) {
    return guarded<bool>(
        tag, false,
        [&] {
            conn = Connection();
            conn.ConnectionTimeout(timeout);
            conn.CommandTimeout(0);
            conn.Open(connectionString);
            return true;
        },
        report);
}

// The part of a provider name the dialect table is chosen by.
std::string providerPrefix() {
    return UCase(Left(gConn.Provider(), 7));
}

struct Dialect {
    const char* prefix;
    const char* nowSql;
    const char* dateQuote;
    const char* likeChar;
    const char* serverDateSql;  // nullptr: the workstation's clock
};

constexpr std::array<Dialect, 4> kDialects = {{
    {"SQLOLED", "getDate()", "'", "%", "Select getdate() as SysDate"},
    {"MSDAORA", "SYSDATE", "TO_DATE", "%", "Select SysDate From Dual"},
    {"MSDASQL", "now()", "'", "%", nullptr},
    {"MICROSO", "now()", "#", "%", "Select Now() as SysDate"},
}};

const Dialect* dialectOf(const std::string& prefix) {
    for (const Dialect& dialect : kDialects)
        if (prefix == dialect.prefix) return &dialect;
    return nullptr;
}

// ---- Shared pieces ----

void closeIfOpen(Recordset& rs) {
    ignoreErrors([&] {
        if (rs.State() != ado::adStateClosed) rs.Close();
    });
}

// Runs gSQL into rs; true when it has a row.
bool queryInto(Recordset& rs) {
    rs = gConn.Execute(gSQL);
    return !rs.Eof();
}

bool query(const char* tag, const std::string& sql, Recordset& rs) {
    return guarded<bool>(tag, false, [&] {
        gSQL = sql;
        return queryInto(rs);
    });
}

bool execute(const char* tag, const std::string& sql, Connection& conn) {
    return guardedRun(tag, [&] {
        gSQL = sql;
        conn.Execute(gSQL);
    });
}

// A row number written as the number it is: text that is no number is refused (13).
std::string rowNumber(const Variant& rno) {
    return doubleText(rno.toDouble());
}

// ---- Parameter store ----

// The key's value as text, nullopt when the key has no row. rs is left open for the caller to
// close, on failure too.
std::optional<std::string> readParam(const Variant& key, Recordset& rs) {
    gSQL = "Select * " + std::string(" from xxPARAM") + " WHERE ParamID = " + QuotStr(key);
    if (!queryInto(rs)) return std::nullopt;
    return rs("ParamValue").Value().text();
}

template <class Target>
bool getParamInto(const Variant& key, Target& value) {
    Recordset rs;
    const bool found = guarded<bool>(
        "getParamValue", false,
        [&] {
            const auto text = readParam(key, rs);
            if (text) value = *text;
            return text && !text->empty();
        },
        LogErrMsg);
    // Closed only when the statement gave a recordset: a missing table must still give false.
    closeIfOpen(rs);
    return found;
}

}  // namespace

// ---- Connections and dialects ----

bool ConnectMDB(const Variant& path, Connection& conn) {
    return connect("ConnectMDB", ShowErrMsg, conn, 3,
                   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path.text() +
                       ";Jet OLEDB:Database Password=;");
}

bool ConnectADB(const Variant& connectionString) {
    return connect("ConnectADB", ShowErrMsg, gConn, 7, connectionString.text());
}

bool ConnectADO(const Variant& connectionString, Connection& conn) {
    return connect("ConnectADO", LogErrMsg, conn, 10, connectionString.text());
}

bool ConnectSQL(const Variant& server, const Variant& database, const Variant& user,
                const Variant& password, Connection& conn) {
    const std::string tag = "ConnectSQL" + server.text() + "-" + database.text();
    const bool opened = guarded<bool>(
        tag, false,
        [&] {
            conn = Connection();
            conn.ConnectionTimeout(7);
            conn.CommandTimeout(0);
            conn.Provider("SQLOLEDB");
            conn.Properties().set("Data Source", server.text());
            conn.Properties().set("Initial Catalog", database.text());
            conn.Properties().set("User ID", user.text());
            conn.Properties().set("Password", password.text());
            host().setMousePointer(MousePointer::Hourglass);
            conn.Open("");
            host().setMousePointer(MousePointer::Default);
            return true;
        },
        [](const Variant& failedTag) {
            host().setMousePointer(MousePointer::Default);
            AskErrMsg(failedTag);
        });
    return opened;
}

void SetDBType() {
    guardedRun("basADODB_SetDBType", [] {
        const std::string prefix = providerPrefix();
        const Dialect* dialect = dialectOf(prefix);
        if (!dialect) return;
        gNowSQL = dialect->nowSql;
        gDateQuote = dialect->dateQuote;
        gLikeChar = dialect->likeChar;
        if (prefix == "SQLOLED")
            gDBName = gConn.Properties()["Data Source"].Value.text() + "-" +
                      gConn.Properties()["Initial Catalog"].Value.text();
    });
}

Variant GetDBServerDate() {
    Variant result = Variant::Null();
    guardedRun("GetDBServerDate", [&] {
        const Dialect* dialect = dialectOf(providerPrefix());
        if (!dialect) return;
        if (!dialect->serverDateSql) {
            result = Variant(Now());
            return;
        }
        Recordset rs = gConn.Execute(dialect->serverDateSql);
        if (!rs.Eof()) {
            const Variant value = rs.Fields(0).Value();
            if (!value.isNull()) result = Variant(value.toDate());
        }
        rs.Close();
    });
    return result;
}

// ---- Parameter store ----

bool getParamValue(const Variant& key, std::string& value) {
    return getParamInto(key, value);
}

bool getParamValue(const Variant& key, Variant& value) {
    return getParamInto(key, value);
}

std::string ParamValue(const Variant& key) {
    std::string result;
    Recordset rs;
    guardedRun("ParamValue", [&] { result = readParam(key, rs).value_or(""); });
    closeIfOpen(rs);
    return result;
}

bool SetParamValue(const Variant& key, const Variant& value) {
    return guarded<bool>("SetParamValue", false, [&] {
        int64_t affected = 0;
        gSQL = "Update xxPARAM " + std::string(" Set ParamValue = ") + QuotStr(value) +
               " , UpdDate = " + gNowSQL + " WHERE ParamID = " + QuotStr(key);
        gConn.Execute(gSQL, &affected);
        if (affected >= 1) return true;
        gSQL = "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) " + std::string(" VALUES ( ") +
               QuotStr(key) + " , " + QuotStr(value) + " , " + gNowSQL + ")";
        gConn.Execute(gSQL, &affected);
        return affected >= 1;
    });
}

// ---- Record helpers ----

bool getRst(const Variant& sql, Recordset& rs) {
    return guarded<bool>("getRst", false, [&] {
        rs = gConn.Execute(sql.text());
        return !rs.Eof();
    });
}

bool QryByKey(const Variant& table, const Variant& column, const Variant& value, Recordset& rs) {
    return query("QryByKey",
                 "SELECT * from " + table.text() + " WHERE " + column.text() + " = " + value.text(),
                 rs);
}

bool QryByKeyText(const Variant& table, const Variant& column, const Variant& value,
                  Recordset& rs) {
    return query(
        "QryByKeyText",
        "SELECT * from " + table.text() + " WHERE " + column.text() + " = " + QuotStr(value), rs);
}

bool QryByKeyText(const Variant& table, const Variant& column, const Variant& value) {
    Recordset rs;
    const bool found = QryByKeyText(table, column, value, rs);
    closeIfOpen(rs);
    return found;
}

bool getRec(const Variant& table, const Variant& condition, Recordset& rs) {
    return query("getRec",
                 "Select * " + std::string(" From ") + table.text() + " Where " + condition.text(),
                 rs);
}

bool getRecByRNo(const Variant& table, const Variant& rno, Recordset& rs) {
    return guarded<bool>("getRecByRNo", false, [&] {
        gSQL =
            "Select * " + std::string(" From ") + table.text() + " Where RNo = " + rowNumber(rno);
        return queryInto(rs);
    });
}

bool DelByKey(const Variant& table, const Variant& column, const Variant& value) {
    return execute(
        "DelByKey",
        "DELETE From " + table.text() + " WHERE " + column.text() + " = " + QuotStrV(value).text(),
        gConn);
}

bool DelByPKey(const Variant& table, const Variant& column, const Variant& value) {
    return DelByPKey(table, column, value, gConn);
}

// The value goes between the quotes as it is, blanks included, with its own quotes doubled so
// that it stays one text literal.
bool DelByPKey(const Variant& table, const Variant& column, const Variant& value,
               Connection& conn) {
    return execute("DelByPKey",
                   "DELETE FROM " + table.text() + " WHERE " + column.text() + " = '" +
                       Replace(value.text(), "'", "''") + "' ",
                   conn);
}

bool DelByRNo(const Variant& table, const Variant& rno) {
    return guarded<bool>("DelByRNo", false, [&] {
        if (rno.toDouble() < 1) return false;
        int64_t affected = 0;
        gSQL = "DELETE FROM " + table.text() + " WHERE RNo = " + rowNumber(rno);
        gConn.Execute(gSQL, &affected);
        return affected == 1;
    });
}

bool DelTable(const Variant& table, const Variant& condition) {
    return DelTable(table, condition, gConn);
}

bool DelTable(const Variant& table, const Variant& condition, Connection& conn) {
    const std::string where = condition.text();
    return execute("DelTable",
                   "DELETE From " + table.text() + (where.empty() ? "" : " WHERE " + where), conn);
}

int64_t GetRecCount(const Variant& sql) {
    return guarded<int64_t>("basADODB_GetRecCount", 0, [&] {
        Recordset rs = gConn.Execute(sql.text());
        int64_t rows = 0;
        for (; !rs.Eof(); rs.MoveNext()) ++rows;
        rs.Close();
        return rows;
    });
}

int64_t GetNextRNo(const Variant& table) {
    return guarded<int64_t>(
        "GetNextRNo", 0,
        [&] {
            gSQL = "Select Max(RNo) + 1 NewRNo From " + table.text();
            Recordset rs = gConn.Execute(gSQL);
            return rs.Eof() ? 0 : roundBankers(Val(rs("NewRNo").Value().text()));
        },
        [](const Variant&) {});
}

void ShowADOErrors(Connection& conn) {
    ignoreErrors([&] {
        const Errors& errors = conn.Errors();
        if (errors.Count() == 0) return;
        std::string text;
        for (const Error& e : errors) {
            text += "錯誤代號: " + std::to_string(e.Number) + "\r\n";
            text += "   說明: " + e.Description + "\r\n";
            text += "   來源: " + e.Source + "\r\n";
            text += "   SQL State: " + e.SQLState + "\r\n";
            text += "   Native Error: " + std::to_string(e.NativeError) + "\r\n";
        }
        text += "\r\n\r\n    ADO Error Count: " + std::to_string(errors.Count());
        MsgBox(maskPasswords(text), mb::Critical);
    });
}

}  // namespace tv
