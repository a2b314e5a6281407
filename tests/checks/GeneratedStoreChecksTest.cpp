// Both checks over a small generated store, every mode, against the same lists read straight
// from SQLite with the statements written for it: the grid texts must agree row for row, in
// the order the database gives them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checks/StoreChecks.h"
#include "data/Globals.h"
#include "data/jet/JetSql.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

using Rows = std::vector<std::string>;
using Db = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// The range runs past both ends of the generated days.
constexpr const char* kFirst = "2024/02/28";
constexpr const char* kLast = "2024/03/12";
constexpr const char* kFirstStored = "2024-02-28 00:00:00";
constexpr const char* kLastStored = "2024-03-12 00:00:00";

std::string cellText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A stored date in the grid's form, by way of the date it stands for.
std::string dayText(const std::string& stored) {
    return Variant(*jet::parseStoredDate(stored)).text();
}

// Every row of a native statement, each column as its text.
std::vector<std::vector<std::string>> query(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i)
            row.push_back(cellText(stmt.get(), i));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string joined(const std::vector<std::string>& cells) {
    std::string out;
    for (const std::string& cell : cells) out += (out.empty() ? "" : "|") + cell;
    return out;
}

class GeneratedStoreChecks : public test::RuntimeTest {
  protected:
    GeneratedStoreChecks() : db_(nullptr, sqlite3_close) {
        const auto file = temp_ / "MZ7.MDB";
        DemoOptions options;
        options.start = VbDate::fromParts(2024, 3, 1);
        options.days = 8;
        options.orders = 60;
        buildDemoStore(file, options);
        gConn = Connection();
        gConn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string());
        gDateQuote = "#";
        sqlite3* raw = nullptr;
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        db_.reset(raw);
    }
    ~GeneratedStoreChecks() override { gConn = Connection(); }

    Rows gridRows(const FlexGrid& grid) const {
        Rows out;
        for (int r = 1; r < grid.Rows(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < grid.Cols(); ++c) cells.emplace_back(grid.cellView(r, c));
            out.push_back(joined(cells));
        }
        return out;
    }

    Rows setMealReference(bool differencesOnly) {
        std::string sql =
            "SELECT OPDate, OrderPID, SUM(CASE WHEN ItemType = 'S1' THEN Qty END), "
            "SUM(CASE WHEN ItemType = 'A1' THEN Qty END) FROM vieworderi "
            "WHERE OPDate >= '" +
            std::string(kFirstStored) + "' AND OPDate <= '" + kLastStored +
            "' AND ItemType IN ('S1', 'S2', 'A1') GROUP BY OPDate, OrderPID";
        if (differencesOnly)
            sql +=
                " HAVING coalesce(SUM(CASE WHEN ItemType = 'S1' THEN Qty END), 0) * 2 <> "
                "coalesce(SUM(CASE WHEN ItemType = 'A1' THEN Qty END), 0)";
        Rows out;
        for (auto& row : query(db_.get(), sql)) {
            row[0] = dayText(row[0]);
            out.push_back(joined(row));
        }
        return out;
    }

    Rows giftReference(bool orderRows) {
        const auto stores =
            query(db_.get(), "SELECT OPDate, StoreID FROM ORDERH WHERE OPDate >= '" +
                                 std::string(kFirstStored) + "' AND OPDate <= '" + kLastStored +
                                 "' GROUP BY OPDate, StoreID ORDER BY 1, 2");
        std::map<std::pair<std::string, std::string>, std::vector<std::vector<std::string>>> orders;
        for (auto& row : query(db_.get(),
                               "SELECT i.OPDate, h.StoreID, i.OrderPID, SUM(i.Qty), "
                               "SUM(i.Qty) / 2 FROM ORDERI i JOIN ORDERH h ON i.OPDate = "
                               "h.OPDate AND i.OrderPID = h.OrderPID WHERE i.OPDate >= '" +
                                   std::string(kFirstStored) + "' AND i.OPDate <= '" + kLastStored +
                                   "' AND i.ItemName IN ('特種龜苓膏', '靈芝龜苓膏') "
                                   "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"))
            orders[{row[0], row[1]}].push_back(row);
        Rows out;
        for (const auto& store : stores) {
            long total = 0;
            for (auto row : orders[{store[0], store[1]}]) {
                total += std::stol(row[4]);
                row[0] = dayText(row[0]);
                if (orderRows) out.push_back(joined(row));
            }
            out.push_back(
                joined({dayText(store[0]), store[1], "", "合計:", std::to_string(total)}));
        }
        return out;
    }

    Db db_;
};

TEST_F(GeneratedStoreChecks, ChecksListWhatTheDatabaseHolds) {
    for (const bool differencesOnly : {false, true}) {
        FlexGrid grid(1, 4);
        runSetMealCheck(grid, kFirst, kLast, differencesOnly);
        const Rows expected = setMealReference(differencesOnly);
        ASSERT_FALSE(expected.empty()) << "the generated store has differences on purpose";
        EXPECT_EQ(gridRows(grid), expected) << "differences only: " << differencesOnly;
    }
    for (const bool orderRows : {false, true}) {
        FlexGrid grid(1, 5);
        runGiftCheck(grid, kFirst, kLast, orderRows);
        const Rows expected = giftReference(orderRows);
        EXPECT_EQ(gridRows(grid), expected) << "order rows: " << orderRows;
    }
    EXPECT_GT(giftReference(true).size(), giftReference(false).size())
        << "the generated store sells desserts";
}

}  // namespace
}  // namespace tv
