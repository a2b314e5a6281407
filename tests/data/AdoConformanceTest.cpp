// What every driver must do alike: run statements, walk results, type and read fields, count
// affected rows, keep transactions and report errors.

#include <gtest/gtest.h>

#include <map>

#include "data/Ado.h"
#include "data/AdoTestSupport.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

namespace tv::test {
namespace {

struct Backend {
    std::string name;
    // Makes the table `items` in a fresh database; the connection string that reaches it.
    std::string (*prepare)(const std::filesystem::path& folder);
    std::map<std::string, int> types;  // Field.Type per column of `items`
};

// Printing a Backend gives only its name, so gtest failure messages name the driver instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Backend& b) {
    return out << b.name;
}

// Every backend loads the same three rows, so each test relies on the same data. Row 1 fills every
// column but note. Row 2 has text '007', Null qty, price and sold, and note 'x'. Row 3 has an
// empty note.
const char* const kItemRows =
    "INSERT INTO items VALUES (1, '甜點', 2, 12.5, '2024-03-05 14:30:00', NULL);"
    "INSERT INTO items VALUES (2, '007', NULL, NULL, NULL, 'x');"
    "INSERT INTO items VALUES (3, 'Tea', 5, 0.25, '2024-03-06 00:00:00', '');";

// Creates store.db in the given folder with the items table, using a NOCASE collation on name,
// loads kItemRows, and returns the file path for the Jet and Odbc backends to wrap.
std::filesystem::path sqliteItems(const std::filesystem::path& folder) {
    const auto file = folder / "store.db";
    sqliteExec(file,
               std::string("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(30) COLLATE "
                           "NOCASE, qty INTEGER, price DOUBLE, sold DATETIME, note MEMO);") +
                   kItemRows);
    return file;
}

// Drops and recreates items on the shared server, so each test starts from the three rows whatever
// an earlier test wrote. It then returns the server's connection string.
std::string postgresItems() {
    PgCluster::shared().psql(
        std::string("DROP TABLE IF EXISTS items; CREATE TABLE items (id INTEGER PRIMARY KEY, "
                    "name VARCHAR(30), qty INTEGER, price DOUBLE PRECISION, sold TIMESTAMP(0), "
                    "note TEXT);") +
        kItemRows);
    return PgCluster::shared().connectionString();
}

// Jet reads text columns as wide-character types and DATETIME as adDate. The Odbc backend below
// reads the same SQLite file with narrow text types and adDBTimeStamp.
const Backend kJet{
    "Jet",
    [](const std::filesystem::path& folder) { return jetConnectionString(sqliteItems(folder)); },
    {{"id", ado::adInteger},
     {"name", ado::adVarWChar},
     {"qty", ado::adInteger},
     {"price", ado::adDouble},
     {"sold", ado::adDate},
     {"note", ado::adLongVarWChar}}};

const Backend kOdbc{
    "Odbc",
    [](const std::filesystem::path& folder) { return odbcConnectionString(sqliteItems(folder)); },
    {{"id", ado::adInteger},
     {"name", ado::adVarChar},
     {"qty", ado::adInteger},
     {"price", ado::adDouble},
     {"sold", ado::adDBTimeStamp},
     {"note", ado::adLongVarChar}}};

// Both Postgres backends reach the same server and table, so they share one type map.
const std::map<std::string, int> kPostgresTypes{
    {"id", ado::adInteger},   {"name", ado::adVarChar},     {"qty", ado::adInteger},
    {"price", ado::adDouble}, {"sold", ado::adDBTimeStamp}, {"note", ado::adLongVarChar}};

const Backend kPostgres{"Postgres", [](const std::filesystem::path&) { return postgresItems(); },
                        kPostgresTypes};

// The same server named by a data source of an odbc.ini.
const Backend kPostgresDsn{"PostgresDsn",
                           [](const std::filesystem::path&) {
                               // Called only to reset the table; its connection string is
                               // discarded because this backend connects through the DSN instead.
                               postgresItems();
                               return PgCluster::shared().dsnConnectionString();
                           },
                           kPostgresTypes};

// Each test gets a fresh TempDir and a connection opened on the backend's freshly prepared items
// table.
class AdoConformance : public ::testing::TestWithParam<Backend> {
  protected:
    // temp_ is declared before conn_, so it already exists when prepare receives its path. Members
    // are destroyed in reverse order, so the connection goes before the folder.
    void SetUp() override { conn_.Open(GetParam().prepare(temp_.path())); }

    // The condition is spliced into the SQL as written, so it must be valid on every backend. The
    // count comes back as the first field of the only row.
    int64_t count(const std::string& where) {
        return conn_.Execute("SELECT count(*) FROM items WHERE " + where)
            .Fields(0)
            .Value()
            .toLong();
    }

    TempDir temp_;
    Connection conn_;
};

TEST_P(AdoConformance, WalksRowsInOrderAndReadsValuesOfEachKind) {
    Recordset rs = conn_.Execute("SELECT id, name, qty, price, sold, note FROM items ORDER BY id");
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_FALSE(rs.Bof());
    EXPECT_EQ(rs.Fields().Count(), 6);
    // The result reports -1 rather than a row count.
    EXPECT_EQ(rs.RecordCount(), -1);

    EXPECT_EQ(rs("id").Value(), Variant(int64_t{1}));
    EXPECT_EQ(rs("NAME").Value(), Variant("甜點"));  // names are case-insensitive
    EXPECT_EQ(rs("qty").Value(), Variant(int64_t{2}));
    EXPECT_EQ(rs("price").Value(), Variant(12.5));
    EXPECT_EQ(rs("sold").Value(), Variant(VbDate::fromParts(2024, 3, 5, 14, 30, 0)));
    // Row 1's note was inserted as NULL.
    EXPECT_TRUE(rs("note").Value().isNull());

    rs.MoveNext();
    EXPECT_EQ(rs(1).Value(), Variant("007"));  // text stays text
    EXPECT_TRUE(rs(2).Value().isNull());
    // Index 4 is sold, which row 2 leaves Null.
    EXPECT_TRUE(rs(4).Value().isNull());
    EXPECT_EQ(rs(4).Value().text(), "");  // Null & "" is ""

    rs.MoveNext();
    EXPECT_EQ(rs("note").Value(), Variant(""));  // an empty text is not Null
    rs.MoveNext();
    // With three rows, the third MoveNext moves past the last row.
    EXPECT_TRUE(rs.Eof());
    rs.Close();
    EXPECT_EQ(rs.State(), ado::adStateClosed);
}

// SELECT * yields all six columns. Each is looked up by its lower-case declared name, and its type
// is checked against the backend's map.
TEST_P(AdoConformance, FieldsCarryNamesAndTypeCodes) {
    Recordset rs = conn_.Execute("SELECT * FROM items");
    for (const auto& [name, type] : GetParam().types) {
        EXPECT_EQ(rs.Fields(name).Type(), type) << name;
        EXPECT_EQ(rs.Fields(name).Name(), name);
    }
}

TEST_P(AdoConformance, EmptyResultIsAtBofAndEof) {
    Recordset rs = conn_.Execute("SELECT * FROM items WHERE id = 99");
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.Fields().Count(), 6);  // the columns are known without a row
    // Reading a field with no current row raises an error instead of returning Null.
    EXPECT_EQ(errorOf([&] { rs("id").Value(); }).number(), ado::err::kNoCurrentRecord);
}

TEST_P(AdoConformance, ReadingPastTheEndOrAnUnknownFieldRaisesAdoErrors) {
    Recordset rs = conn_.Execute("SELECT id FROM items WHERE id = 1");
    const VbError unknown = errorOf([&] { rs("nosuch").Value(); });
    EXPECT_EQ(unknown.number(), ado::err::kItemNotFound);
    // The result has only the id column, so zero-based index 5 is out of range.
    EXPECT_EQ(errorOf([&] { rs.Fields(5); }).number(), ado::err::kItemNotFound);
    rs.MoveNext();
    const VbError atEof = errorOf([&] { rs("id").Value(); });
    // Both the raw number and Jet's exact wording are checked, since callers may match on either.
    EXPECT_EQ(atEof.number(), 3021);
    EXPECT_EQ(atEof.description(),
              "Either BOF or EOF is True, or the current record has been deleted. Requested "
              "operation requires a current record.");
    // Moving on from EOF raises the same error as reading there.
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }).number(), 3021);
    rs.Close();
    // Once closed, even Eof raises kObjectClosed.
    EXPECT_EQ(errorOf([&] { rs.Eof(); }).number(), ado::err::kObjectClosed);
}

TEST_P(AdoConformance, CountsTheRowsAStatementTouched) {
    struct Case {
        const char* sql;
        int64_t affected;
    };
    // The cases run in order on one connection, and each depends on the one before. The update
    // touches ids 1 and 2, deleting the missing id 99 counts 0, and inserting and then deleting id
    // 4 each count 1.
    const Case cases[] = {
        {"UPDATE items SET qty = 7 WHERE id <= 2", 2},
        {"DELETE FROM items WHERE id = 99", 0},
        {"INSERT INTO items (id, name) VALUES (4, 'Cake')", 1},
        {"DELETE FROM items WHERE id = 4", 1},
    };
    for (const auto& c : cases) {
        // The -5 sentinel makes a call that never writes affected fail the check instead of
        // passing on 0.
        int64_t affected = -5;
        Recordset rs = conn_.Execute(c.sql, &affected);
        EXPECT_EQ(affected, c.affected) << c.sql;
        // A statement that returns no rows still yields a recordset, and it is closed.
        EXPECT_EQ(rs.State(), ado::adStateClosed) << c.sql;
    }
    // Only ids 1 and 2 were set to 7, and id 4 was removed again, so the count is 2.
    EXPECT_EQ(count("qty = 7"), 2);
}

TEST_P(AdoConformance, RollbackUndoesAndCommitKeeps) {
    // The first BeginTrans on the connection returns 1.
    EXPECT_EQ(conn_.BeginTrans(), 1);
    conn_.Execute("INSERT INTO items (id, name) VALUES (10, 'gone')");
    conn_.RollbackTrans();
    EXPECT_EQ(count("id = 10"), 0);

    conn_.BeginTrans();
    conn_.Execute("INSERT INTO items (id, name) VALUES (11, 'kept')");
    conn_.CommitTrans();
    EXPECT_EQ(count("id = 11"), 1);

    // CommitTrans with no open transaction raises kNoTransaction.
    EXPECT_EQ(errorOf([&] { conn_.CommitTrans(); }).number(), ado::err::kNoTransaction);
}

TEST_P(AdoConformance, TextRoundTripsThroughLiteralsAndParameters) {
    // The doubled quote escapes the apostrophe inside the SQL literal, so one apostrophe is
    // stored.
    conn_.Execute("INSERT INTO items (id, name) VALUES (20, '雙皮奶''s')");
    Command cmd;
    cmd.ActiveConnection(conn_);
    cmd.CommandText("SELECT name FROM items WHERE id = ? OR name = ?");
    // Both parameters are declared adVarChar, yet the first receives the number 20. The test
    // expects id = ? to still match row 20.
    cmd.Parameters().Append(cmd.CreateParameter("", ado::adVarChar, ado::adParamInput, 30));
    cmd.Parameters().Append(cmd.CreateParameter("", ado::adVarChar, ado::adParamInput, 30));
    cmd.Parameters()[0].Value = 20;
    // 'none' matches no name, so only the id condition selects row 20.
    cmd.Parameters()[1].Value = "none";
    Recordset rs = cmd.Execute();
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs(0).Value(), Variant("雙皮奶's"));

    // The same command runs again with new values.
    cmd.Parameters()[0].Value = Variant::Null();
    cmd.Parameters()[1].Value = "甜點";
    rs = cmd.Execute();
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs(0).Value(), Variant("甜點"));
}

TEST_P(AdoConformance, ExecuteRowsRunsTheStatementOncePerRow) {
    Command insert;
    insert.ActiveConnection(conn_);
    insert.CommandText("INSERT INTO items (id, name, qty, sold) VALUES (?, ?, ?, ?)");
    constexpr int kRows = 70;
    std::vector<Variant> values;
    for (int i = 0; i < kRows; ++i)
        values.insert(values.end(),
                      {Variant(100 + i), Variant("點心 " + std::to_string(i)),
                       i % 3 ? Variant(int64_t{i}) : Variant::Null(),
                       Variant(VbDate::fromParts(2024, 3, 1 + i % 28, 12, 0, i % 60))});
    // ExecuteRows returns how many times the statement ran.
    EXPECT_EQ(insert.ExecuteRows(values, kRows), kRows);
    Recordset rs =
        conn_.Execute("SELECT id, name, qty, sold FROM items WHERE id >= 100 ORDER BY id");
    // Values were laid out four per row, so column c of row i is compared with values[i*4 + c].
    // For i = 4 that is id 104, text '點心 4', qty 4, and 2024-03-05 12:00:04.
    for (int i = 0; i < kRows; ++i, rs.MoveNext()) {
        ASSERT_FALSE(rs.Eof()) << i;
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(rs(column).Value(), values[static_cast<size_t>(i * 4 + column)])
                << "row " << i << " column " << column;
    }
    EXPECT_TRUE(rs.Eof());

    // A statement without parameters runs once per row all the same.
    insert.CommandText("UPDATE items SET qty = qty + 1 WHERE id = 1");
    // No values and a count of 3 run the update three times, taking id 1's qty from 2 to 5.
    EXPECT_EQ(insert.ExecuteRows({}, 3), 3);
    EXPECT_EQ(count("id = 1 AND qty = 5"), 1);

    // A row that fails fails the call; rolled back, none of its rows stay.
    insert.CommandText("INSERT INTO items (id, name, qty, sold) VALUES (?, ?, ?, ?)");
    // New ids 200 to 269 avoid clashing with the 100 to 169 already inserted.
    for (int i = 0; i < kRows; ++i) values[static_cast<size_t>(i * 4)] = Variant(200 + i);
    // Row 50 gets id 1, which row 1 of the table already holds, so that row's insert fails on the
    // primary key.
    values[50 * 4] = Variant(1);  // a key the table holds
    // The transaction lets the rollback clear whatever rows went in before the failing one, and
    // the count then checks that none stay.
    conn_.BeginTrans();
    EXPECT_NE(errorOf([&] { insert.ExecuteRows(values, kRows); }).number(), 0);
    // The failure is also recorded in the connection's Errors collection.
    EXPECT_GE(conn_.Errors().Count(), 1);
    conn_.RollbackTrans();
    EXPECT_EQ(count("id >= 200"), 0);
}

TEST_P(AdoConformance, FailuresRaiseAndAreListedInErrors) {
    const VbError e = errorOf([&] { conn_.Execute("SELEC oops FROM items"); });
    // Provider failures surface here as negative error numbers.
    EXPECT_LT(e.number(), 0);
    EXPECT_FALSE(e.description().empty());
    ASSERT_GE(conn_.Errors().Count(), 1);
    // The first entry in Errors mirrors the raised error's number and description.
    EXPECT_EQ(conn_.Errors()[0].Number, e.number());
    EXPECT_EQ(conn_.Errors()[0].Description, e.description());
    EXPECT_FALSE(conn_.Errors()[0].Source.empty());
    EXPECT_FALSE(conn_.Errors()[0].SQLState.empty());

    conn_.Execute("SELECT 1");  // the next call starts a fresh list
    EXPECT_EQ(conn_.Errors().Count(), 0);

    // A missing table is also reported with a negative number.
    EXPECT_LT(errorOf([&] { conn_.Execute("SELECT * FROM nosuchtable"); }).number(), 0);
}

TEST_P(AdoConformance, StatementsRunWhileAResultIsOpenLeaveItReadable) {
    Recordset rs = conn_.Execute("SELECT id FROM items ORDER BY id");
    ASSERT_EQ(rs("id").Value(), Variant(int64_t{1}));
    int64_t affected = 0;
    // This write runs on the same connection while rs is open and positioned on row 1.
    conn_.Execute("UPDATE items SET qty = 0 WHERE id = 1", &affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(conn_.Execute("SELECT count(*) FROM items")(0).Value(), Variant(int64_t{3}));
    std::vector<int64_t> rest;
    // The open result resumes after row 1 and still yields rows 2 and 3 after the update and the
    // second query.
    for (rs.MoveNext(); !rs.Eof(); rs.MoveNext()) rest.push_back(rs("id").Value().toLong());
    EXPECT_EQ(rest, (std::vector<int64_t>{2, 3}));
}

TEST_P(AdoConformance, ClosedConnectionRefusesWorkAndClosesItsRecordsets) {
    Recordset rs = conn_.Execute("SELECT * FROM items");
    EXPECT_EQ(conn_.State(), ado::adStateOpen);
    conn_.Close();
    EXPECT_EQ(conn_.State(), ado::adStateClosed);
    // Closing the connection also closes the recordset it produced.
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    EXPECT_EQ(errorOf([&] { conn_.Execute("SELECT 1"); }).number(), ado::err::kNoActiveConnection);

    conn_.Open();  // reopens from the connection string it kept
    // The reopened connection sees all three rows.
    EXPECT_EQ(count("1 = 1"), 3);
}

// One instance runs per backend, and the lambda names each one after Backend::name.
INSTANTIATE_TEST_SUITE_P(Drivers, AdoConformance,
                         ::testing::Values(kJet, kOdbc, kPostgres, kPostgresDsn),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tv::test
