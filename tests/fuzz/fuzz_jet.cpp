// Jet statements translated and run on a small in-memory store. Nothing outside the store is
// reachable (no ATTACH, PRAGMA or transaction control), every run is rolled back, and a run stops
// after a fixed number of steps so that cross joins of the input's making stay short.

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "FuzzSupport.h"
#include "data/jet/JetSql.h"

namespace {

constexpr size_t kMaxStatement = 2048;
// Virtual machine steps between checks, and checks before a run is stopped.
constexpr int kStepsPerCheck = 1000;
constexpr int kMaxChecks = 200;

constexpr const char* kStore = R"sql(
CREATE TABLE ORDERH (RNo INTEGER PRIMARY KEY, OPDate DATETIME, StoreID TEXT COLLATE NOCASE,
  OrderPID TEXT COLLATE NOCASE, OrderAmt CURRENCY, CustTotal INTEGER, Remark TEXT);
CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY, OPDate DATETIME, OrderPID TEXT COLLATE NOCASE,
  ItemName TEXT COLLATE NOCASE, ItemType TEXT, Qty INTEGER, Price CURRENCY, Amt DOUBLE);
INSERT INTO ORDERH VALUES (1, '2024-03-04 00:00:00', 'S01', 'A01-0001', 120.5, 2, NULL),
  (2, '2024-03-05 00:00:00', 'S01', 'A01-0002', 0, 1, '備註'), (3, NULL, 'S02', 'B01', -3, 0, '');
INSERT INTO ORDERI VALUES (1, '2024-03-04 00:00:00', 'A01-0001', '雙人套餐', 'S1', 1, 99, 1.5),
  (2, '2024-03-05 00:00:00', 'A01-0002', '紅茶', 'A1', 3, 25, NULL);
)sql";

int onlyData(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        default:
            return SQLITE_DENY;
    }
}

int stepBudget(void* checks) {
    return ++*static_cast<int*>(checks) > kMaxChecks;
}

struct Store {
    sqlite3* db = nullptr;
    int checks = 0;
    Store() {
        sqlite3_open(":memory:", &db);
        tv::jet::registerFunctions(db);
        sqlite3_exec(db, kStore, nullptr, nullptr, nullptr);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_progress_handler(db, kStepsPerCheck, stepBudget, &checks);
    }
};

void run(Store& store, const std::string& sql) {
    sqlite3_set_authorizer(store.db, nullptr, nullptr);
    sqlite3_exec(store.db, "SAVEPOINT fuzz", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(store.db, onlyData, nullptr);
    store.checks = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(store.db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                (void)sqlite3_column_text(statement, c);
            }
        }
        if (sqlite3_errcode(store.db) != SQLITE_OK) {
            (void)tv::jet::functionError(sqlite3_errmsg(store.db));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_set_authorizer(store.db, nullptr, nullptr);
    sqlite3_exec(store.db, "ROLLBACK TO fuzz; RELEASE fuzz", nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Store store;
    const std::string_view jet = tv::fuzz::text(data, size);
    if (size > kMaxStatement) return 0;
    std::string sql;
    tv::fuzz::allowingVbErrors([&] { sql = tv::jet::translate(jet); });
    if (!sql.empty()) run(store, sql);
    return 0;
}
