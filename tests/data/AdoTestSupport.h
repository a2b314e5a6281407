#pragma once
// Store files for the data-access tests, built with SQLite itself so that the layer under test
// plays no part in making them, and the connection strings that reach them.

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "data/Ado.h"
#include "runtime/VbError.h"

namespace tv::test {

inline constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Runs SQL on a database file directly (creating it when missing).
inline void sqliteExec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // One transaction: one sync to disk instead of one per statement.
    const std::string batch = "BEGIN;" + sql + ";COMMIT;";
    const int rc = sqlite3_exec(db, batch.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first column of the first row of a query run directly on the file, as text.
inline std::string sqliteScalar(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            out = text ? reinterpret_cast<const char*>(text) : "<null>";
        } else {
            out = "<no row>";
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

inline std::string jetConnectionString(const std::filesystem::path& file) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() +
           ";Jet OLEDB:Database Password=;";
}

inline std::string odbcConnectionString(const std::filesystem::path& file) {
    return std::string("Provider=MSDASQL;Driver=") + kSqliteOdbcDriver +
           ";Database=" + file.string() + ";";
}

// The run-time error a call raises; number 0 when it raises none.
inline VbError errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const VbError& e) {
        return e;
    }
    return VbError(0, "no error");
}

}  // namespace tv::test
