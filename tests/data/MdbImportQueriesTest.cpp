// Saved queries of Access files: their SQL rebuilt from MSysQueries as Access shows it, select
// and union queries and crosstabs served by their names, action queries refused, and the set-meal
// and gift checks on a store whose vieworderi is a saved query.

#include <sqlite3.h>

#include <set>

#include "checks/StoreChecks.h"
#include "data/Globals.h"
#include "data/MdbImport.h"
#include "data/MdbImportFixture.h"
#include "data/jet/JetSql.h"
#include "data/mdb/LazyTables.h"
#include "data/mdb/QueryViews.h"
#include "grid/FlexGrid.h"
#include "runtime/Globals.h"
#include "store/DemoStore.h"
#include "support/GridTexts.h"

namespace tv::test {
namespace {

using driver::mdb::QueryRow;
using driver::mdb::QueryType;

TEST_F(MdbImport, SavedQueriesAreRebuiltAsAccessShowsThem) {
    const auto file = unpack("jackcess_queryTestV2000.mdb");
    struct Case {
        const char* name;
        QueryType type;
        const char* sql;
    };
    const Case cases[] = {
        {"AppendQuery", QueryType::Append,
         "INSERT INTO Table3 (col2, col2, col3)\r\n"
         "SELECT [Table1].[col2], [Table2].[col2], [Table2].[col3]\r\n"
         "FROM Table3, Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1];"},
        {"CrosstabQuery", QueryType::Crosstab,
         "TRANSFORM Count([Table2].[col2]) AS CountOfcol2\r\n"
         "SELECT Table2_1.col1, [Table2].[col3], Avg(Table2_1.col2) AS AvgOfcol2\r\n"
         "FROM (Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1]) INNER JOIN Table2 "
         "AS Table2_1 ON [Table2].[col1]=Table2_1.col3\r\n"
         "WHERE ((([Table1].[col1])>\"10\") And ((Table2_1.col1) Is Not Null) And "
         "((Avg(Table2_1.col2))>\"10\"))\r\n"
         "GROUP BY Table2_1.col1, [Table2].[col3]\r\n"
         "ORDER BY [Table2].[col3]\r\n"
         "PIVOT [Table1].[col1];"},
        {"DataDefinitionQuery", QueryType::DataDefinition,
         "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
        {"DeleteQuery", QueryType::Delete,
         "DELETE Table1.col1, Table1.col2, Table1.col3\r\n"
         "FROM Table1\r\n"
         "WHERE (((Table1.col1)>\"blah\"));"},
        {"MakeTableQuery", QueryType::MakeTable,
         "SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2, Table3.col2 INTO Table4\r\n"
         "FROM (Table2 INNER JOIN Table1 ON Table2.col1 = Table1.col2) RIGHT JOIN Table3 ON "
         "Table1.col2 = Table3.col3\r\n"
         "GROUP BY Table2.col2, Table3.col2\r\n"
         "HAVING (((Max(Table2.col1))=\"buzz\") AND ((Table2.col2)<>\"blah\"));"},
        {"PassthroughQuery", QueryType::PassThrough, "ALTER TABLE Table4 DROP COLUMN col5;"},
        {"SelectQuery", QueryType::Select,
         "SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3\r\n"
         "FROM (Table1 LEFT JOIN Table3 ON Table1.col1 = Table3.col1) INNER JOIN Table2 ON "
         "(Table3.col1 = Table2.col1) AND (Table3.col1 = Table2.col2)\r\n"
         "WHERE (((Table2.col2)=\"foo\" Or (Table2.col2) In (\"buzz\",\"bazz\")))\r\n"
         "ORDER BY Table2.col1;"},
        {"UnionQuery", QueryType::Union,
         "Select Table1.col1, Table1.col2\r\n"
         "where Table1.col1 = \"foo\"\r\n"
         "UNION\r\n"
         "Select Table2.col1, Table2.col2\r\n"
         "UNION ALL Select Table3.col1, Table3.col2\r\n"
         "where Table3.col3 > \"blah\";"},
        {"UpdateQuery", QueryType::Update,
         "PARAMETERS [User Name] Text ( 255 );\r\n"
         "UPDATE Table1\r\n"
         "SET Table1.col1 = \"foo\", Table1.col2 = [Table2].[col3], [Table2].[col1] = [User "
         "Name]\r\n"
         "WHERE ((([Table2].[col1]) Is Not Null));"},
    };
    const auto queries = driver::savedQueries(file, file.string(), "");
    ASSERT_EQ(queries.size(), std::size(cases));
    // Jet refuses these two as well: an aggregate in the crosstab's WHERE, union parts without
    // FROM.
    const std::set<std::string> broken = {"CrosstabQuery", "UnionQuery"};
    for (size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(queries[i].name, cases[i].name);
        EXPECT_EQ(queries[i].problem.empty(), !broken.count(cases[i].name)) << queries[i].problem;
        EXPECT_EQ(queries[i].type, cases[i].type) << cases[i].name;
        EXPECT_EQ(queries[i].sql, cases[i].sql) << cases[i].name;
    }
}

TEST_F(MdbImport, SelectQueriesAreViewsAndActionQueriesAreRefused) {
    Connection c = openFixture("jackcess_queryTestV2000.mdb");
    Recordset rs = c.Execute("SELECT * FROM SelectQuery");
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.Fields().Count(), 6);  // Table1's three columns and three more
    EXPECT_TRUE(c.Execute("SELECT * FROM [SelectQuery] WHERE col3 Is Null").Eof());

    for (const char* query : {"UpdateQuery", "AppendQuery", "DeleteQuery", "MakeTableQuery",
                              "PassthroughQuery", "DataDefinitionQuery"}) {
        for (const std::string& sql : {std::string(query), "EXECUTE " + std::string(query),
                                       "SELECT * FROM [" + std::string(query) + "]"}) {
            const VbError e = errorOf([&] { c.Execute(sql); });
            EXPECT_EQ(e.number(), ado::err::kFail) << sql;
            EXPECT_EQ(e.description(), kReadOnly) << sql;
        }
        Command command;
        command.ActiveConnection(c);
        command.CommandText(query);
        command.CommandType(ado::adCmdStoredProc);
        EXPECT_EQ(errorOf([&] { command.Execute(); }).description(), kReadOnly) << query;
    }
    EXPECT_TRUE(c.Execute("SELECT * FROM Table1").Eof());
}

// The parts no fixture query has: TOP n PERCENT, DISTINCTROW, an alias needing brackets, a
// descending sort, parameters of several types, a join whose left side is already a join.
TEST(SavedQueries, RebuildTheRemainingParts) {
    const std::vector<QueryRow> rows = {
        {1, 1, "", "", ""},
        {2, 8, "From", "", ""},
        {2, 4, "Store No", "", ""},
        {3, 8 | 16 | 32, "10", "", ""},
        {5, 0, "ORDERH", "h", ""},
        {5, 0, "ORDERI", "i", ""},
        {5, 0, "Stores", "", ""},
        {6, 0, "Order Total", "", "Sum(i.Qty)"},
        {6, 0, "", "", "h.StoreID"},
        {7, 1, "h", "i", "h.OrderPID = i.OrderPID"},
        {7, 2, "i", "Stores", "i.StoreID = Stores.ID"},
        {8, 0, "", "", "((h.OPDate)>=[From])"},
        {9, 0, "", "", "h.StoreID"},
        {11, 0, "D", "", "Sum(i.Qty)"},
        {11, 0, "", "", "h.StoreID"},
    };
    const auto query = driver::mdb::rebuildQuery("Top stores", rows);
    EXPECT_EQ(query.type, QueryType::Select);
    EXPECT_EQ(query.sql,
              "PARAMETERS [From] DateTime, [Store No] Long;\r\n"
              "SELECT DISTINCTROW TOP 10 PERCENT Sum(i.Qty) AS [Order Total], h.StoreID\r\n"
              "FROM (ORDERH AS h INNER JOIN ORDERI AS i ON h.OrderPID = i.OrderPID) LEFT JOIN "
              "Stores ON i.StoreID = Stores.ID\r\n"
              "WHERE ((h.OPDate)>=[From])\r\n"
              "GROUP BY h.StoreID\r\n"
              "ORDER BY Sum(i.Qty) DESC, h.StoreID;");

    const auto remote =
        driver::mdb::rebuildQuery("Remote", {{1, 1, "", "", ""},
                                             {4, 0, "C:\\MZ72\\DAT\\OLD.MDB", "", ""},
                                             {5, 0, "ORDERH", "", ""},
                                             {6, 0, "", "", "ORDERH.OrderPID"}});
    EXPECT_EQ(remote.sql, "SELECT ORDERH.OrderPID\r\nFROM ORDERH IN 'C:\\MZ72\\DAT\\OLD.MDB';");
}

// Jet's result for the fixture's four rows: one row per c_cod with its total, a column per
// quarter, Null where the code has no row in that quarter.
TEST_F(MdbImport, ACrosstabGivesJetsColumnsAndCells) {
    Connection c = openFixture("ucanaccess_pivot.mdb");
    Recordset rs = c.Execute("SELECT * FROM q_trim");
    ASSERT_EQ(rs.Fields().Count(), 4);
    const char* names[] = {"c_cod", "Total_Value", "Trim 1", "Trim 2"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rs.Fields()[i].Name(), names[i]);
    struct Row {
        const char* code;
        double total;
        std::optional<double> first, second;
    };
    const Row expected[] = {
        {"paperino", 4444, std::nullopt, 4444},
        {"piero", 33, 33, std::nullopt},
        {"pippo", 122, std::nullopt, 122},
        {"pluto", 443, 443, std::nullopt},
    };
    auto cell = [](const Variant& v) {
        return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    };
    for (const Row& row : expected) {
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs("c_cod").Value(), Variant(row.code));
        EXPECT_EQ(rs("Total_Value").Value().toDouble(), row.total) << row.code;
        EXPECT_EQ(cell(rs("Trim 1").Value()), row.first) << row.code;
        EXPECT_EQ(cell(rs("Trim 2").Value()), row.second) << row.code;
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(c.Execute("SELECT Sum([Trim 1]) AS s FROM q_trim")("s").Value().toDouble(), 476.0);
}

// Queries built on other queries, named before them: a statement on the outer one fills the
// table under the inner one, and only tables not filled before.
TEST(SavedQueries, AStatementFillsTheTablesItNeedsThroughQueries) {
    auto database = [](const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        return std::unique_ptr<sqlite3, int (*)(sqlite3*)>(db, sqlite3_close);
    };
    auto copy = database("CREATE TABLE A (x LONG); CREATE TABLE B (y LONG)");
    driver::mdb::addSavedQueries(
        copy.get(), {{"Outer", {{1, 1, "", "", ""}, {3, 1, "", "", ""}, {5, 0, "Inner", "", ""}}},
                     {"Inner", {{1, 1, "", "", ""}, {5, 0, "A", "", ""}, {6, 0, "", "", "A.x"}}},
                     {"Elsewhere",
                      {{1, 1, "", "", ""},
                       {4, 0, "other.mdb", "", ""},
                       {5, 0, "A", "", ""},
                       {6, 0, "", "", "A.x"}}}});
    const auto queries = driver::mdb::takeSavedQueries(copy.get());
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_NE(queries[2].problem, "") << "a query on another database is not served from this one";
    std::vector<std::vector<std::string>> fetched;
    driver::mdb::LazyTables tables(copy.get(), queries, [&](const std::vector<std::string>& names) {
        fetched.push_back(names);
        auto rows = database(
            "CREATE TABLE A (x LONG); INSERT INTO A VALUES (1), (2); "
            "CREATE TABLE B (y LONG); INSERT INTO B VALUES (3)");
        sqlite3_int64 size = 0;
        unsigned char* bytes = sqlite3_serialize(rows.get(), "main", &size, 0);
        std::string out(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
        sqlite3_free(bytes);
        return out;
    });
    auto count = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(copy.get(), sql, -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const int n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    };
    tables.prepareFor("SELECT Sum(x) FROM [outer]");
    EXPECT_EQ(count("SELECT Sum(x) FROM Outer"), 3);
    tables.prepareFor("SELECT * FROM Outer, B WHERE Outer.x = B.y");
    tables.prepareFor("SELECT * FROM A");
    EXPECT_EQ(count("SELECT count(*) FROM A, B"), 2);
    EXPECT_EQ(fetched, (std::vector<std::vector<std::string>>{{"A"}, {"B"}}));
}

// A store file as far as the fixtures allow: the store's tables and, instead of the view, the
// design rows Access keeps for its saved query vieworderi. Both checks read it.
class SavedQueryStore : public RuntimeTest {
  protected:
    SavedQueryStore() {
        const auto file = temp_ / "MZ7.MDB";
        createStoreDatabase(file);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        jet::registerFunctions(db);
        EXPECT_EQ(sqlite3_exec(db, "DROP VIEW vieworderi", nullptr, nullptr, nullptr), SQLITE_OK);
        const std::vector<QueryRow> rows = {
            {0, 0, "", "", ""},
            {1, 1, "", "", ""},
            {3, 1, "", "", ""},  // SELECT *
            {5, 0, "ORDERI", "", ""},
            {8, 0, "", "", "(((ORDERI.DelMark) Is Null Or (ORDERI.DelMark)<>\"Y\"))"},
            {255, 0, "", "", ""},
        };
        driver::mdb::addSavedQueries(db, {{"vieworderi", rows}});
        sqlite3_close(db);
        gConn = Connection();
        gConn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string());
        gDateQuote = "#";
        grid_.setCols(5);
    }
    ~SavedQueryStore() override { gConn = Connection(); }

    void line(const char* pid, const char* type, const char* name, int qty,
              const char* delMark = nullptr) {
        const std::string mark = delMark ? std::string("'") + delMark + "'" : "NULL";
        gConn.Execute(std::string("INSERT INTO ORDERI (StoreID, OPDate, OrderPID, ItemType, "
                                  "ItemName, Qty, DelMark) VALUES ('S01', #2024/03/04#, '") +
                      pid + "', '" + type + "', '" + name + "', " + std::to_string(qty) + ", " +
                      mark + ")");
    }

    FlexGrid grid_;
};

TEST_F(SavedQueryStore, BothChecksReadTheSavedQuery) {
    gConn.Execute(
        "INSERT INTO ORDERH (StoreID, OPDate, OrderPID) VALUES ('S01', #2024/03/04#, "
        "'A001')");
    line("A001", "S1", "套餐", 1);
    line("A001", "A1", "湯", 1);
    line("A001", "A1", "飲料", 1);
    line("A001", "A1", "飲料", 5, "Y");  // taken back: the saved query leaves it out
    line("A001", "X1", "特種龜苓膏", 2);

    runSetMealCheck(grid_, "2024/03/04", "2024/03/04", false);
    ASSERT_EQ(grid_.Rows(), 2);
    EXPECT_EQ(rowTexts(grid_, 1), (Texts{"2024/3/4", "A001", "1", "2", ""}));
    runSetMealCheck(grid_, "2024/03/04", "2024/03/04", true);
    EXPECT_EQ(grid_.Rows(), 1);
    runGiftCheck(grid_, "2024/03/04", "2024/03/04", true);
    ASSERT_EQ(grid_.Rows(), 3);
    EXPECT_EQ(rowTexts(grid_, 1), (Texts{"2024/3/4", "S01", "A001", "2", "1"}));
    EXPECT_EQ(rowTexts(grid_, 2), (Texts{"2024/3/4", "S01", "", "合計:", "1"}));
}

}  // namespace
}  // namespace tv::test
