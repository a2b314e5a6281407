#pragma once
// The data access module: opening connections and taking the dialect texts from their
// provider, the parameter store of the database (table xxPARAM), and one-statement record
// helpers. Unless a connection is passed, everything runs on the main connection gConn;
// statements are built in gSQL. Failures are reported under the routine's own name and give
// the failure result; none reaches the caller.

#include <cstdint>
#include <string>

#include "data/Ado.h"
#include "data/Globals.h"
#include "runtime/Variant.h"

namespace tv {

// ---- Connections and dialects ----

// Each replaces the connection object in its variable and returns true once Open returned.
bool ConnectMDB(const Variant& path, Connection& conn);              // a Jet file, no password
bool ConnectADB(const Variant& connectionString);                    // opens gConn
bool ConnectADO(const Variant& connectionString, Connection& conn);  // failure only logged
// SQL Server through SQLOLEDB; the hourglass shows while it connects.
bool ConnectSQL(const Variant& server, const Variant& database, const Variant& user,
                const Variant& password, Connection& conn);

// gNowSQL, gDateQuote, gLikeChar (and gDBName for SQL Server) from gConn's provider.
void SetDBType();
// The database server's date and time; the workstation's for ODBC; Null when unknown.
Variant GetDBServerDate();

// ---- Parameter store ----

// True when the key has a row with a non-empty value. A row sets value to its text (also when
// empty); without a row value is left as it was. Failures go to the error log only.
bool getParamValue(const Variant& key, std::string& value);
bool getParamValue(const Variant& key, Variant& value);
// The key's value, "" without a row.
std::string ParamValue(const Variant& key);
// Updates the key's row, or inserts one when there is none; true when a row was written.
bool SetParamValue(const Variant& key, const Variant& value);

// ---- Record helpers ----

// Queries: the recordset is handed back open; true when it has a row.
bool getRst(const Variant& sql, Recordset& rs);
// value goes in as it stands: an SQL literal (a number).
bool QryByKey(const Variant& table, const Variant& column, const Variant& value, Recordset& rs);
bool QryByKeyText(const Variant& table, const Variant& column, const Variant& value, Recordset& rs);
bool QryByKeyText(const Variant& table, const Variant& column, const Variant& value);
// condition is an SQL condition.
bool getRec(const Variant& table, const Variant& condition, Recordset& rs);
bool getRecByRNo(const Variant& table, const Variant& rno, Recordset& rs);

// Deletes: true when the statement ran (DelByRNo: when exactly one row went).
bool DelByKey(const Variant& table, const Variant& column, const Variant& value);
bool DelByPKey(const Variant& table, const Variant& column, const Variant& value);
bool DelByPKey(const Variant& table, const Variant& column, const Variant& value, Connection& conn);
bool DelByRNo(const Variant& table, const Variant& rno);
// An empty condition deletes every row.
bool DelTable(const Variant& table, const Variant& condition);
bool DelTable(const Variant& table, const Variant& condition, Connection& conn);

// Rows of the statement, counted by walking them; 0 after a failure.
int64_t GetRecCount(const Variant& sql);
// Max(RNo) + 1 of the table; 0 for an empty table or any failure (not reported).
int64_t GetNextRNo(const Variant& table);

// Shows the connection's provider errors in one box; nothing when there are none.
void ShowADOErrors(Connection& conn);

}  // namespace tv
