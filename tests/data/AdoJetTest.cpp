// The Jet providers on SQLite files: opening, Jet's types and dates, the updatable recordset
// with its row lock, and what this store refuses.

#include <gtest/gtest.h>

#include <functional>

#include "data/Ado.h"
#include "data/AdoTestSupport.h"
#include "data/Globals.h"
#include "support/TestSupport.h"
#include "util/PathMap.h"

namespace tv::test {
namespace {

// The fixture builds MZ7.db with two tables. kinds holds one row covering each declared Jet type.
// xxNO is an empty number table with NOCASE text columns and two date columns. conn_ then opens
// the file through the Jet provider.
class AdoJet : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = temp_ / "MZ7.db";
        sqliteExec(file_,
                   "CREATE TABLE kinds (l LONG, i INTEGER, s SHORT, b BYTE, d DOUBLE, c CURRENCY, "
                   "y BIT, t TEXT, v VARCHAR(30), m MEMO, dt DATETIME);"
                   "INSERT INTO kinds VALUES (1, 2, 3, 4, 5.5, 12.3456, -1, '007', 'v', 'm', "
                   "'2024-03-05 00:00:00');"
                   "CREATE TABLE xxNO (NoCode TEXT COLLATE NOCASE, NoBy TEXT COLLATE NOCASE, "
                   "NoNext INTEGER, FileDate DATETIME, UpdDate DATETIME);");
        // The file is opened only after both tables exist in it.
        conn_.Open(jetConnectionString(file_));
    }

    // Reads every CREATE text straight from the file without going through conn_. This shows what
    // a connection leaves behind in the file.
    std::string schema() {
        return sqliteScalar(file_, "SELECT group_concat(sql, ';') FROM sqlite_master");
    }

    TempDir temp_;
    std::filesystem::path file_;
    Connection conn_;
};

TEST_F(AdoJet, DeclaredColumnTypesGiveJetFieldTypesAndValues) {
    struct Case {
        const char* column;
        int type;
        Variant value;
    };
    // Each declared type maps to a Jet field type. LONG and INTEGER both read as adInteger, and
    // TEXT and VARCHAR both read as adVarWChar. BIT -1 reads as true, and '007' stays text.
    // CURRENCY 12.3456 reads as Currency{123456}, scaled by 10000.
    const Case cases[] = {
        {"l", ado::adInteger, Variant(int64_t{1})},
        {"i", ado::adInteger, Variant(int64_t{2})},
        {"s", ado::adSmallInt, Variant(int64_t{3})},
        {"b", ado::adUnsignedTinyInt, Variant(int64_t{4})},
        {"d", ado::adDouble, Variant(5.5)},
        {"c", ado::adCurrency, Variant(Currency{123456})},
        {"y", ado::adBoolean, Variant(true)},
        {"t", ado::adVarWChar, Variant("007")},
        {"v", ado::adVarWChar, Variant("v")},
        {"m", ado::adLongVarWChar, Variant("m")},
        {"dt", ado::adDate, Variant(VbDate::fromParts(2024, 3, 5))},
    };
    Recordset rs = conn_.Execute("SELECT * FROM kinds");
    for (const auto& c : cases) {
        EXPECT_EQ(rs(c.column).Type(), c.type) << c.column;
        EXPECT_EQ(rs(c.column).Value(), c.value) << c.column;
    }
    // The length in VARCHAR(30) becomes the field's DefinedSize.
    EXPECT_EQ(rs("v").DefinedSize(), 30);
}

TEST_F(AdoJet, ComputedColumnsTakeTheirTypeFromTheValue) {
    Recordset rs = conn_.Execute(
        "SELECT l + 1 AS n, d * 2 AS r, 'x' AS s, NULL AS z, max(dt) AS last FROM kinds");
    EXPECT_EQ(rs("n").Type(), ado::adInteger);
    EXPECT_EQ(rs("r").Type(), ado::adDouble);
    EXPECT_EQ(rs("s").Type(), ado::adVarWChar);
    // A bare NULL gets a text type and a Null value.
    EXPECT_EQ(rs("z").Type(), ado::adVarWChar);
    EXPECT_TRUE(rs("z").Value().isNull());
    // max over a DATETIME column keeps the date type and value.
    EXPECT_EQ(rs("last").Type(), ado::adDate);
    EXPECT_EQ(rs("last").Value(), Variant(VbDate::fromParts(2024, 3, 5)));
}

// Where every value is Null the type comes from what the field computes; Longs that overflow
// are Doubles.
TEST_F(AdoJet, FieldTypesFollowJetsResultTypes) {
    // kinds' only row has l = 1, so l = 0 matches nothing. The aggregates come back Null, and
    // every type must come from the expression alone.
    Recordset rs = conn_.Execute(
        "SELECT Sum(d) AS sd, Sum(c) AS sc, Max(dt) AS md, Min(t) AS mt, Count(l) AS n, Avg(l) "
        "AS a, StDev(d) AS sv, 2147483647 + 1 AS big, 2147483647 + 0 AS fits, CCur(1.5) AS cc, "
        "CSng(2) AS cs, CBool(1) AS cb, CByte(3) AS cy, CInt(4) AS ci, Str(5) AS st, "
        "Fix(#3/5/2024 13:00#) AS fx, DateValue('2024/3/5') AS dv, -True AS t FROM kinds WHERE "
        "l = 0");
    const std::pair<const char*, int> cases[] = {
        {"sd", ado::adDouble},
        {"sc", ado::adCurrency},
        {"md", ado::adDate},
        {"mt", ado::adVarWChar},
        {"n", ado::adInteger},
        {"a", ado::adDouble},
        {"sv", ado::adDouble},
        {"big", ado::adDouble},
        {"fits", ado::adInteger},
        {"cc", ado::adCurrency},
        {"cs", ado::adSingle},
        {"cb", ado::adBoolean},
        {"cy", ado::adUnsignedTinyInt},
        {"ci", ado::adSmallInt},
        {"st", ado::adVarWChar},
        {"fx", ado::adDate},
        {"dv", ado::adDate},
        {"t", ado::adInteger},
    };
    for (const auto& [field, type] : cases) EXPECT_EQ(rs(field).Type(), type) << field;
    EXPECT_TRUE(rs("sd").Value().isNull());
    // 2147483647 + 1 overflows a 32-bit Long, so it becomes the Double 2147483648. The + 0 case
    // fits and stays adInteger.
    EXPECT_EQ(rs("big").Value(), Variant(2147483648.0));
    // CCur(1.5) is held scaled by 10000, as 15000.
    EXPECT_EQ(rs("cc").Value(), Variant(Currency{15000}));
    EXPECT_EQ(rs("cb").Value(), Variant(true));
    // Fix drops the 13:00 time and leaves the day.
    EXPECT_EQ(rs("fx").Value(), Variant(VbDate::fromParts(2024, 3, 5)));
}

TEST_F(AdoJet, OpeningReportsJetsFileErrorsAndCreatesNothing) {
    const auto missing = temp_ / "none.mdb";
    Connection c;
    const VbError notFound = errorOf([&] { c.Open(jetConnectionString(missing)); });
    // A missing file raises kFail with Jet's message and records one error. The file is not
    // created, and the connection stays closed.
    EXPECT_EQ(notFound.number(), ado::err::kFail);
    EXPECT_EQ(notFound.description(), "Could not find file '" + missing.string() + "'.");
    EXPECT_EQ(c.Errors().Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(c.State(), ado::adStateClosed);

    const auto text = temp_ / "notes.mdb";
    // The file has an .mdb name but plain text content, so it is refused as an unrecognized
    // format.
    writeFile(text, "Standard Jet DB? no, just text");
    const VbError unrecognized = errorOf([&] { c.Open(jetConnectionString(text)); });
    EXPECT_EQ(unrecognized.number(), ado::err::kFail);
    EXPECT_EQ(unrecognized.description(), "Unrecognized database format '" + text.string() + "'.");

    // A folder given as the data source is reported as a file that cannot be found.
    const VbError folder = errorOf([&] { c.Open(jetConnectionString(temp_.path())); });
    EXPECT_EQ(folder.description(), "Could not find file '" + temp_.path().string() + "'.");
}

TEST_F(AdoJet, WindowsPathsAreMappedAndProviderKeptVerbatim) {
    // Drive C maps to the temp folder. The copy is named in upper case while the connection string
    // is lower case, and the test expects the lower-case path to reach it.
    setDriveFolder('C', temp_.path());
    std::filesystem::create_directories(temp_ / "MZ72" / "DAT");
    std::filesystem::copy_file(file_, temp_ / "MZ72" / "DAT" / "MZ7.MDB");
    Connection c;
    c.Open("provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\mz72\\dat\\mz7.mdb;");
    // Mapping is cleared right after Open, and the Execute below still works on the already-opened
    // file.
    clearDriveFolders();
    // The provider name reads back as written. conn_, opened through jetConnectionString, reports
    // the Jet 4.0 name.
    EXPECT_EQ(c.Provider(), "Microsoft.ACE.OLEDB.12.0");
    // The Data Source property keeps the Windows path as written, not the mapped one.
    EXPECT_EQ(c.Properties()["Data Source"].Value, Variant("C:\\mz72\\dat\\mz7.mdb"));
    EXPECT_EQ(c.Execute("SELECT count(*) FROM kinds")(0).Value(), Variant(int64_t{1}));
    EXPECT_EQ(conn_.Provider(), "Microsoft.Jet.OLEDB.4.0");
}

TEST_F(AdoJet, UnknownProviderAndSecretsInTheConnectionString) {
    Connection c;
    // An unknown provider name raises kProviderNotFound.
    EXPECT_EQ(errorOf([&] { c.Open("Provider=Foo.Bar;Data Source=x"); }).number(),
              ado::err::kProviderNotFound);

    Connection p;
    const std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file_.string() +
                             ";Jet OLEDB:Database Password=s3cret;";
    p.Open(text);
    // The password is left out of the ConnectionString read-back while the path stays, and the
    // property reads as empty.
    EXPECT_EQ(p.ConnectionString().find("s3cret"), std::string::npos);
    EXPECT_NE(p.ConnectionString().find(file_.string()), std::string::npos);
    EXPECT_EQ(p.Properties()["Jet OLEDB:Database Password"].Value, Variant(""));
    // An empty password is no secret: the string reads back as given.
    EXPECT_EQ(conn_.ConnectionString(), jetConnectionString(file_));
}

TEST_F(AdoJet, DatesWrittenAreStoredInFullAndNonDatesRefused) {
    int64_t affected = 0;
    // A slash-form date with no seconds is written as a literal.
    conn_.Execute("INSERT INTO xxNO (NoCode, FileDate) VALUES ('a', '2024/3/5 13:05')", &affected);
    EXPECT_EQ(affected, 1);  // the normalising trigger's own update is not counted
    // The file holds the full dash form with seconds.
    EXPECT_EQ(sqliteScalar(file_, "SELECT FileDate FROM xxNO WHERE NoCode = 'a'"),
              "2024-03-05 13:05:00");

    Command cmd;
    cmd.ActiveConnection(conn_);
    cmd.CommandText("UPDATE xxNO SET UpdDate = ? WHERE NoCode = ?");
    // The adDate parameter carries the leap day 2024-02-29 at 8:00.
    cmd.Parameters().Append(cmd.CreateParameter("", ado::adDate, ado::adParamInput, 0,
                                                Variant(VbDate::fromParts(2024, 2, 29, 8))));
    cmd.Parameters().Append(cmd.CreateParameter("", ado::adVarChar, ado::adParamInput, 30, "a"));
    cmd.Execute(&affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(sqliteScalar(file_, "SELECT UpdDate FROM xxNO"), "2024-02-29 08:00:00");

    const std::string before = schema();
    // Non-date text and 30 February must each raise kTypeMismatch. The checks below confirm that
    // neither statement changed a row.
    const char* refused[] = {
        "INSERT INTO xxNO (NoCode, FileDate) VALUES ('b', 'not a date')",
        "UPDATE xxNO SET UpdDate = '2024/02/30' WHERE NoCode = 'a'",
    };
    for (const char* sql : refused) {
        EXPECT_EQ(errorOf([&] { conn_.Execute(sql); }).number(), ado::err::kTypeMismatch) << sql;
    }
    EXPECT_EQ(sqliteScalar(file_, "SELECT count(*) FROM xxNO"), "1");
    EXPECT_EQ(sqliteScalar(file_, "SELECT UpdDate FROM xxNO"), "2024-02-29 08:00:00");
    EXPECT_EQ(schema(), before);  // the triggers live in the connection, not in the file
}

// Rows of a date column read one after another: runs of the same stored text, Null, forms
// written by other programs and day serials between them each read as their own value.
TEST_F(AdoJet, DateColumnsReadRightRowAfterRow) {
    // The days table is added straight to the file while conn_ is already open.
    sqliteExec(file_,
               "CREATE TABLE days (n INTEGER, at DATETIME);"
               "INSERT INTO days VALUES (1, '2024-03-01 00:00:00'), (2, '2024-03-01 00:00:00'),"
               "(3, NULL), (4, '2024-03-01 00:00:00'), (5, '2024-03-02 08:30:00'),"
               "(6, '2024/3/2'), (7, 45353), (8, 'no date'), (9, 'no date'),"
               "(10, '2024-03-01 00:00:00');");
    const Variant march1(VbDate::fromParts(2024, 3, 1));
    // Rows 1, 2, 4 and 10 share one stored text, and row 3 is Null. Row 6 uses the slash form, and
    // row 7 is a number read as VbDate(45353). Rows 8 and 9 are non-date text that reads back as
    // text.
    const Variant expected[] = {
        march1,
        march1,
        Variant::Null(),
        march1,
        Variant(VbDate::fromParts(2024, 3, 2, 8, 30)),
        Variant(VbDate::fromParts(2024, 3, 2)),
        Variant(VbDate(45353)),
        Variant("no date"),
        Variant("no date"),
        march1,
    };
    Recordset rs = conn_.Execute("SELECT n, at FROM days ORDER BY n");
    for (const Variant& value : expected) {
        ASSERT_FALSE(rs.Eof());
        // The row number is taken from n so a failure names the row.
        EXPECT_EQ(rs("at").Value(), value) << "row " << rs("n").Value().text();
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.Eof());
}

// Every way a date reaches a date column ends in the stored form, or is refused whole.
TEST_F(AdoJet, DateShapesWrittenAndRefused) {
    struct Case {
        const char* written;
        const char* stored;  // nullptr: refused
    };
    // Slash and dash forms, with or without a time, are padded to the full form, and mixed
    // separators are accepted. 29 February in a non-leap year, month 13, and hour 24 are refused.
    const Case cases[] = {
        {"2024/03/05", "2024-03-05 00:00:00"},
        {"2024-03-05", "2024-03-05 00:00:00"},
        {"2024/03/05 13:05:09", "2024-03-05 13:05:09"},
        {"2024-03-05 13:05:09", "2024-03-05 13:05:09"},
        {"2024/3/5 1:05:09", "2024-03-05 01:05:09"},
        {"2024/02/29", "2024-02-29 00:00:00"},
        {"2023/02/29", nullptr},
        {"2024/13/01", nullptr},
        {"2024-03-05 24:00:00", nullptr},
        {"2024/03-05", "2024-03-05 00:00:00"},
    };
    Command insert;
    insert.ActiveConnection(conn_);
    insert.CommandText("INSERT INTO xxNO (NoCode, FileDate, UpdDate) VALUES (?, ?, ?)");
    // Three untyped parameters are appended; each gets its value inside the loop.
    for (int i = 0; i < 3; ++i) insert.Parameters().Append(Parameter());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string literal = "'" + std::string(c.written) + "'";
        // Each case reaches the table three ways: a VALUES literal, a SELECT from kinds' single
        // row, and a bound parameter.
        const struct {
            std::string sql;
            std::function<void()> run;
        } ways[] = {
            {"literal",
             [&] {
                 conn_.Execute("INSERT INTO xxNO (NoCode, FileDate) VALUES ('literal', " + literal +
                               ")");
             }},
            {"select",
             [&] {
                 conn_.Execute("INSERT INTO xxNO (NoCode, FileDate) SELECT 'select', " + literal +
                               " FROM kinds");
             }},
            {"parameter",
             [&] {
                 insert.Parameters()[0].Value = Variant("parameter");
                 // The parameter way also writes a valid FileDate and puts the case value in
                 // UpdDate. coalesce(UpdDate, FileDate) therefore reads UpdDate here, and FileDate
                 // for the other ways, which leave UpdDate Null.
                 insert.Parameters()[1].Value = Variant("2024-01-02 03:04:05");
                 insert.Parameters()[2].Value = Variant(c.written);
                 insert.Execute();
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.sql);
            // Emptying the table first means the count and the single-row read refer only to this
            // way's insert.
            conn_.Execute("DELETE FROM xxNO");
            if (!c.stored) {
                // Refusal must be whole: no row stays, even where NoCode and FileDate were valid.
                EXPECT_EQ(errorOf(way.run).number(), ado::err::kTypeMismatch);
                EXPECT_EQ(sqliteScalar(file_, "SELECT count(*) FROM xxNO"), "0");
                continue;
            }
            way.run();
            EXPECT_EQ(sqliteScalar(file_, "SELECT coalesce(UpdDate, FileDate) FROM xxNO"),
                      c.stored);
        }
    }
}

// A table created through the connection after it opened gets its dates normalised too.
TEST_F(AdoJet, TablesCreatedWhileConnectedAlsoGetTheirDatesNormalised) {
    conn_.Execute("CREATE TABLE later (k TEXT, at DATETIME)");
    conn_.Execute("INSERT INTO later VALUES ('x', '2024/12/31')");
    EXPECT_EQ(sqliteScalar(file_, "SELECT at FROM later"), "2024-12-31 00:00:00");
}

// A column whose CHECK admits only Null and the stored form keeps every other value out itself;
// the columns beside it, one named like the end of its name and one whose CHECK also admits
// years before 100, are still normalised or refused as before on every path.
TEST_F(AdoJet, AStoredFormCheckGuardsOnlyItsOwnColumn) {
    // Date has no CHECK. UpdDate's CHECK admits only the datetime form and text no lower than
    // '0100'. Other's CHECK admits any datetime form, years before 100 included.
    sqliteExec(file_,
               "CREATE TABLE guarded (k TEXT, Date DATETIME, UpdDate DATETIME CHECK (UpdDate IS "
               "datetime(UpdDate, '+0 days') AND CAST(UpdDate AS TEXT) >= '0100'), Other DATETIME "
               "CHECK (Other IS "
               "datetime(Other)))");
    // A new connection is opened after the guarded table was added to the file.
    Connection conn;
    conn.Open(jetConnectionString(file_));
    // Row a gives Date in slash form, and UpdDate and Other already in full form.
    conn.Execute(
        "INSERT INTO guarded SELECT 'a', '2024/3/5', '2024-03-06 07:08:00', '2024-03-07 00:00:00' "
        "FROM kinds");
    // Slash forms written by UPDATE into both checked columns come out in full form.
    conn.Execute("UPDATE guarded SET UpdDate = '2024/3/8', Other = '2024/3/9'");
    conn.Execute("INSERT INTO guarded (k, Date) SELECT 'b', '2024/3/10' FROM kinds");
    conn.Execute("UPDATE guarded SET Date = '2024/3/11' WHERE k = 'b'");
    // quote() keeps Null apart from text. Row a has all three dates in full form, and row b has
    // only Date.
    EXPECT_EQ(sqliteScalar(file_,
                           "SELECT group_concat(k || quote(Date) || quote(UpdDate) || "
                           "quote(Other), ' ') FROM guarded"),
              "a'2024-03-05 00:00:00''2024-03-08 00:00:00''2024-03-09 00:00:00' "
              "b'2024-03-11 00:00:00'NULLNULL");

    // Each statement must raise an error, but the exact number is not checked.
    const char* refused[] = {
        "INSERT INTO guarded (k, UpdDate) SELECT 'c', '2024/3/5' FROM kinds",
        "INSERT INTO guarded (k, UpdDate) SELECT 'c', '0050-01-01 00:00:00' FROM kinds",
        "INSERT INTO guarded (k, Other) SELECT 'c', '0050-01-01 00:00:00' FROM kinds",
        "INSERT INTO guarded (k, UpdDate) SELECT 'c', '2024-02-30 00:00:00' FROM kinds",
        "INSERT INTO guarded (k, UpdDate) SELECT 'c', '2024-03-05 24:00:00' FROM kinds",
        "INSERT INTO guarded (k, Other) SELECT 'c', '2024-02-30 00:00:00' FROM kinds",
        "UPDATE guarded SET UpdDate = 'someday'",
        "UPDATE guarded SET Other = 'someday'",
    };
    for (const char* sql : refused)
        EXPECT_NE(errorOf([&] { conn.Execute(sql); }).number(), 0) << sql;
    // The result is the row count 2 followed by both maxima. It shows that no refused insert or
    // update went through.
    EXPECT_EQ(sqliteScalar(file_, "SELECT count(*) || max(UpdDate) || max(Other) FROM guarded"),
              "22024-03-08 00:00:002024-03-09 00:00:00");
}

// The normalising triggers come with the first statement that writes, however the
// connection was used before it.
TEST_F(AdoJet, DatesAreStoredInFullWhateverCameBeforeTheWrite) {
    // The four preludes are: nothing, a read closed at once, a rolled-back insert, and a savepoint
    // around an update that matches no row.
    const std::function<void(Connection&)> before[] = {
        [](Connection&) {},
        [](Connection& conn) { conn.Execute("SELECT * FROM kinds").Close(); },
        [](Connection& conn) {
            conn.BeginTrans();
            conn.Execute("INSERT INTO xxNO (NoCode, FileDate) VALUES ('gone', '2024/1/2')");
            conn.RollbackTrans();
        },
        [](Connection& conn) {
            conn.Execute("SAVEPOINT s");
            conn.Execute("UPDATE xxNO SET NoNext = 1 WHERE NoCode = 'none'");
            conn.Execute("ROLLBACK TO s");
            conn.Execute("RELEASE s");
        },
    };
    // A fresh connection for each prelude tests the first write after each kind of earlier use.
    // Rows accumulate in the file under distinct codes k0 to k3.
    for (size_t i = 0; i < std::size(before); ++i) {
        Connection conn;
        conn.Open(jetConnectionString(file_));
        before[i](conn);
        // Values taken from a query reach the table as they are: the triggers read them.
        conn.Execute("INSERT INTO xxNO (NoCode, FileDate) SELECT 'k" + std::to_string(i) +
                     "', '2024/3/5 13:05' FROM kinds");
        EXPECT_EQ(sqliteScalar(file_, "SELECT FileDate FROM xxNO WHERE NoCode = 'k" +
                                          std::to_string(i) + "'"),
                  "2024-03-05 13:05:00")
            << i;
    }
}

TEST_F(AdoJet, EngineErrorsReadAsJetReportsThem) {
    // keyed has a primary key, a NOT NULL column and a named CHECK. counted's INTEGER PRIMARY KEY
    // refuses the text 'x'.
    sqliteExec(
        file_,
        "CREATE TABLE keyed (k TEXT PRIMARY KEY, n LONG NOT NULL, "
        "CONSTRAINT positive CHECK (n > 0)); CREATE TABLE counted (RNo INTEGER PRIMARY KEY)");
    const std::string fail = "-2147467259 ";
    struct Case {
        const char* sql;
        std::string expected;  // number, blank, description
    };
    // Cases run in order. The success case, which reads as 0 and "no error", must come before the
    // duplicate 'a' it sets up.
    const Case cases[] = {
        {"SELECT * FROM xxPARAM",
         "-2147217865 The Microsoft Jet database engine cannot find the input table or query "
         "'xxPARAM'.  Make sure it exists and that its name is spelled correctly."},
        {"SELECT NoBody FROM xxNO",
         "-2147217904 No value given for one or more required "
         "parameters."},
        {"CREATE TABLE (x TEXT)", "-2147217900 Syntax error in query expression '('."},
        {"INSERT INTO counted VALUES ('x')",
         "-2147217913 Data type mismatch in criteria expression."},
        {"INSERT INTO keyed VALUES ('a', 1)", "0 no error"},
        {"INSERT INTO keyed VALUES ('a', 2)",
         fail + "The changes you requested to the table were not successful because they would "
                "create duplicate values in the index, primary key, or relationship.  Change the "
                "data in the field or fields that contain duplicate data, remove the index, or "
                "redefine the index to permit duplicate entries and try again."},
        {"INSERT INTO keyed VALUES ('b', Null)",
         fail + "The field 'keyed.n' cannot contain a Null value because the Required property "
                "for this field is set to True.  Enter a value in this field."},
        {"INSERT INTO keyed VALUES ('c', -1)",
         fail + "One or more values are prohibited by the validation rule 'positive' set for "
                "this table.  Enter a value that the expression for this field can accept."},
    };
    for (const Case& c : cases) {
        const VbError e = errorOf([&] { conn_.Execute(c.sql); });
        // Joining number and text reports both in one failure line.
        EXPECT_EQ(std::to_string(e.number()) + " " + e.description(), c.expected) << c.sql;
    }
}

TEST_F(AdoJet, SelectIntoCountsTheRowsItCopies) {
    int64_t affected = 0;
    // SELECT INTO creates copied and counts its one copied row, and the date keeps its type.
    conn_.Execute("SELECT l, t, dt INTO copied FROM kinds", &affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(conn_.Execute("SELECT dt FROM copied")("dt").Value(),
              Variant(VbDate::fromParts(2024, 3, 5)));
}

TEST_F(AdoJet, OnlyOneStatementRunsPerCall) {
    // Two statements in one call raise kSyntax, and even the first is not run: kinds keeps its
    // row.
    EXPECT_EQ(errorOf([&] { conn_.Execute("DELETE FROM kinds; DROP TABLE xxNO"); }).number(),
              ado::err::kSyntax);
    EXPECT_EQ(sqliteScalar(file_, "SELECT count(*) FROM kinds"), "1");
}

// The number-table routine: no row → AddNew; a row → take NoNext under the lock.
int64_t takeNumber(Connection& conn, const char* code) {
    // With no row for the code, AddNew writes NoNext 2 and the call returns 1. Otherwise it
    // returns the current NoNext and stores one more. For example, two calls for A return 1 then 2
    // and leave 3.
    Recordset rs;
    // The code is spliced into the SQL unescaped.
    rs.Open(std::string("Select * From xxNO Where NoCode = '") + code + "'   And NoBy = 'X'", conn,
            ado::adOpenDynamic, ado::adLockPessimistic);
    int64_t number = 1;
    if (rs.Eof()) {
        rs.AddNew();
        rs("NoCode") = code;
        rs("NoBy") = "X";
        rs("NoNext") = 2;
        rs("FileDate") = VbDate::fromParts(2024, 3, 5, 14, 30, 15);
        rs("UpdDate") = VbDate::fromParts(2024, 3, 5, 14, 30, 15);
    } else {
        // Assigning a field starts the edit and takes the row lock. UpdDate is therefore set
        // before NoNext is read, so the read happens under the lock.
        rs("UpdDate") = VbDate::fromParts(2024, 3, 6);
        number = rs("NoNext").Value().toLong();
        rs("NoNext") = number + 1;
    }
    // Update writes the new or edited row and ends the edit.
    rs.Update();
    return number;
}

TEST_F(AdoJet, UpdatableRecordsetAddsAndUpdatesTheRow) {
    EXPECT_EQ(takeNumber(conn_, "A"), 1);
    EXPECT_EQ(takeNumber(conn_, "A"), 2);
    EXPECT_EQ(takeNumber(conn_, "A"), 3);
    EXPECT_EQ(takeNumber(conn_, "B"), 1);
    // After three takes, A's NoNext is 4. FileDate comes from the AddNew, and UpdDate from the
    // later edits.
    EXPECT_EQ(sqliteScalar(file_,
                           "SELECT NoNext || ' ' || FileDate || ' ' || UpdDate FROM xxNO "
                           "WHERE NoCode = 'A'"),
              "4 2024-03-05 14:30:15 2024-03-06 00:00:00");
}

TEST_F(AdoJet, RowLockRefusesASecondWriterAtOnceAndRereadsUnderTheLock) {
    takeNumber(conn_, "A");  // NoNext = 2
    Connection other;
    other.Open(jetConnectionString(file_));
    // A one-second timeout keeps any wait on the lock short.
    other.CommandTimeout(1);

    Recordset mine, theirs;
    const std::string sql = "Select * From xxNO Where NoCode = 'A'   And NoBy = 'X'";
    mine.Open(sql, conn_, ado::adOpenDynamic, ado::adLockPessimistic);
    // Both recordsets are opened before either edits, so each starts from NoNext = 2.
    theirs.Open(sql, other, ado::adOpenDynamic, ado::adLockPessimistic);

    mine("UpdDate") = VbDate::fromParts(2024, 3, 6);  // takes the lock
    EXPECT_TRUE(mine.editing());
    // The second writer's first assignment is refused at once with Jet's locked message and leaves
    // it not editing.
    const VbError locked = errorOf([&] { theirs("UpdDate") = VbDate::fromParts(2024, 3, 6); });
    EXPECT_EQ(locked.number(), ado::err::kFail);
    EXPECT_EQ(locked.description(), "Could not update; currently locked.");
    EXPECT_FALSE(theirs.editing());
    // Readers are not blocked by the lock.
    EXPECT_EQ(other.Execute("SELECT NoNext FROM xxNO")(0).Value(), Variant(int64_t{2}));

    // mine reads 2 under its lock and stores 3.
    const int64_t first = mine("NoNext").Value().toLong();
    mine("NoNext") = first + 1;
    mine.Update();
    EXPECT_FALSE(mine.editing());

    // The second writer read NoNext = 2 before; under the lock it sees the new value.
    theirs("UpdDate") = VbDate::fromParts(2024, 3, 6);
    // Only after mine's Update can theirs take the lock, and its read then yields 3, not the 2 it
    // opened with.
    const int64_t second = theirs("NoNext").Value().toLong();
    theirs("NoNext") = second + 1;
    theirs.Update();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(sqliteScalar(file_, "SELECT NoNext FROM xxNO"), "4");
}

TEST_F(AdoJet, AnEditLeftUnwrittenReleasesTheLock) {
    takeNumber(conn_, "A");
    {
        Recordset rs;
        rs.Open("Select * From xxNO", conn_, ado::adOpenDynamic, ado::adLockPessimistic);
        // The assignment opens an edit and takes the lock.
        rs("NoNext") = 99;
    }  // dropped without Update
    // Leaving scope without Update discards the change and releases the lock. NoNext stays 2, and
    // the next takeNumber can lock it.
    EXPECT_EQ(sqliteScalar(file_, "SELECT NoNext FROM xxNO"), "2");
    EXPECT_EQ(takeNumber(conn_, "A"), 2);
}

TEST_F(AdoJet, ReadOnlyRecordsetsAndNonSelectsAreNotUpdatable) {
    Recordset rs = conn_.Execute("SELECT * FROM kinds");
    // Results from Execute are read-only, so assigning a field or calling AddNew raises
    // kFeatureNotAvailable.
    EXPECT_EQ(errorOf([&] { rs("l") = 5; }).number(), ado::err::kFeatureNotAvailable);
    EXPECT_EQ(errorOf([&] { rs.AddNew(); }).number(), ado::err::kFeatureNotAvailable);

    Recordset bad;
    // Opening a non-SELECT for pessimistic editing is refused in the same way.
    EXPECT_EQ(errorOf([&] {
                  bad.Open("DELETE FROM kinds", conn_, ado::adOpenDynamic, ado::adLockPessimistic);
              }).number(),
              ado::err::kFeatureNotAvailable);
}

TEST_F(AdoJet, AFinishedResultDoesNotHoldUpWriters) {
    // The result is read to its end but left open. A writer on another connection must still get
    // through within its one-second timeout.
    Recordset rs = conn_.Execute("SELECT * FROM kinds");
    rs.MoveNext();
    ASSERT_TRUE(rs.Eof());  // still open, at its end
    Connection other;
    other.CommandTimeout(1);
    other.Open(jetConnectionString(file_));
    int64_t affected = 0;
    other.Execute("UPDATE kinds SET l = 9", &affected);
    EXPECT_EQ(affected, 1);
}

// A statement run again reuses its compiled form: each run sees only its own values and the
// table as it is now, also after a failed run.
TEST_F(AdoJet, RepeatedStatementsRunWithTheirOwnValues) {
    conn_.Execute("CREATE TABLE keyed (k TEXT PRIMARY KEY, n LONG, at DATETIME)");
    Command insert;
    insert.ActiveConnection(conn_);
    insert.CommandText("INSERT INTO keyed (k, n, at) VALUES (?, ?, ?)");
    for (int i = 0; i < 3; ++i) insert.Parameters().Append(Parameter());
    // Each call sets all three values and runs the same command again.
    const auto run = [&](Variant k, Variant n, Variant at) {
        insert.Parameters()[0].Value = std::move(k);
        insert.Parameters()[1].Value = std::move(n);
        insert.Parameters()[2].Value = std::move(at);
        insert.Execute();
    };
    run(Variant("a"), Variant(int64_t{1}), Variant(VbDate::fromParts(2024, 3, 5)));
    run(Variant("b"), Variant::Null(), Variant::Null());
    // The duplicate key 'a' raises kFail and the non-date raises kTypeMismatch. Neither leaves a
    // row, and the next run with 'c' still succeeds.
    EXPECT_EQ(errorOf([&] { run(Variant("a"), Variant(int64_t{3}), Variant::Null()); }).number(),
              ado::err::kFail);
    EXPECT_EQ(errorOf([&] { run(Variant("c"), Variant(int64_t{4}), Variant("no date")); }).number(),
              ado::err::kTypeMismatch);
    run(Variant("c"), Variant(int64_t{5}), Variant("2024/3/6"));
    // After the delete, two parameters remain for three placeholders, and Execute raises
    // kParamNotOptional.
    insert.Parameters().Delete(2);
    EXPECT_EQ(errorOf([&] { insert.Execute(); }).number(), ado::err::kParamNotOptional);
    EXPECT_EQ(sqliteScalar(file_,
                           "SELECT group_concat(k || ':' || coalesce(n, '-') || ':' || "
                           "coalesce(at, '-'), ' ') FROM keyed"),
              "a:1:2024-03-05 00:00:00 b:-:- c:5:2024-03-06 00:00:00");

    // b's n is Null, and NULL > 0 is not true, so the first row is a, or c once a is deleted.
    const std::string select = "SELECT k FROM keyed WHERE n > 0 ORDER BY k";
    EXPECT_EQ(conn_.Execute(select)("k").Value(), Variant("a"));
    conn_.Execute("DELETE FROM keyed WHERE k = 'a'");
    EXPECT_EQ(conn_.Execute(select)("k").Value(), Variant("c"));
}

// Rows run in groups go in as the same rows run one at a time would: in order, each with its
// own values, dates converted; a bad value anywhere fails the call.
TEST_F(AdoJet, RowsRunInGroupsGoInAsSingleRowsWould) {
    // In SQLite, INTEGER PRIMARY KEY makes seq follow insertion order, so ordering by seq recovers
    // the order the rows went in.
    conn_.Execute("CREATE TABLE rows (seq INTEGER PRIMARY KEY, k TEXT, n LONG, at DATETIME)");
    // Dates cycle through four shapes: a VbDate, slash text, dash text with seconds 10 + i % 50,
    // and Null. For example, i = 1 gives 2024/3/2 and i = 2 gives 10:00:12.
    const auto dateOf = [](int i) {
        switch (i % 4) {
            case 0:
                return Variant(VbDate::fromParts(2024, 3, 1 + i % 28, 9, 30, i % 60));
            case 1:
                return Variant("2024/3/" + std::to_string(1 + i % 28));
            case 2:
                return Variant("2024-03-05 10:00:" + std::to_string(10 + i % 50));
            default:
                return Variant::Null();
        }
    };
    constexpr int kRows = 75;  // groups and a few rows left over
    std::vector<Variant> values;
    // Each row contributes three values: k as 'r' followed by i, n as Null when i is divisible by
    // 5, and a date from dateOf.
    for (int i = 0; i < kRows; ++i)
        values.insert(values.end(), {Variant("r" + std::to_string(i)),
                                     i % 5 ? Variant(int64_t{i}) : Variant::Null(), dateOf(i)});
    const auto table = [&] {
        return sqliteScalar(file_,
                            "SELECT group_concat(k || ':' || coalesce(n, '-') || ':' || "
                            "coalesce(at, '-'), ' ') FROM (SELECT * FROM rows ORDER BY seq)");
    };
    std::string single;
    Command insert;
    insert.ActiveConnection(conn_);
    // The second text wraps one placeholder in 1 * ? so it is a different command that must
    // produce the same rows.
    for (const char* sql : {"INSERT INTO rows (k, n, at) VALUES (?, ?, ?)",
                            "INSERT INTO rows (k, n, at) VALUES (?, 1 * ?, ?)"}) {
        insert.CommandText(sql);
        EXPECT_EQ(insert.ExecuteRows(values, kRows), kRows) << sql;
        // The first pass records its rows. The second expects them repeated after those of the
        // first pass.
        if (single.empty()) {
            single = table();
        } else {
            EXPECT_EQ(table(), single + " " + single) << sql;
        }
        // After the first pass nothing is deleted. After the second pass seq 76 to 150 go, leaving
        // 75 rows.
        conn_.Execute("DELETE FROM rows WHERE seq > " + std::to_string(kRows));
    }
    // r3 is Null. r74, since 74 % 4 = 2, is in dash form with seconds 10 + 24 = 34.
    EXPECT_NE(single.find("r1:1:2024-03-02 00:00:00 r2:2:2024-03-05 10:00:12 r3:3:-"),
              std::string::npos);
    EXPECT_NE(single.find("r74:74:2024-03-05 10:00:34"), std::string::npos);

    insert.CommandText("INSERT INTO rows (k, n, at) VALUES (?, ?, ?)");
    // Row 40's date, a VbDate because 40 % 4 = 0, becomes non-date text.
    values[40 * 3 + 2] = Variant("no date");
    conn_.BeginTrans();
    EXPECT_EQ(errorOf([&] { insert.ExecuteRows(values, kRows); }).number(),
              ado::err::kTypeMismatch);
    // Rolling back removes whatever the failed call inserted, so the table is back to 75 rows.
    conn_.RollbackTrans();
    EXPECT_EQ(sqliteScalar(file_, "SELECT count(*) FROM rows"), std::to_string(kRows));
    // Asking for 2 rows while values holds 75 rows' worth raises kArgumentsWrongType.
    EXPECT_EQ(errorOf([&] { insert.ExecuteRows(values, 2); }).number(),
              ado::err::kArgumentsWrongType);
}

// Two recordsets of the same text read side by side, each from its own first row.
TEST_F(AdoJet, TheSameStatementOpenTwiceReadsTwice) {
    conn_.Execute("INSERT INTO xxNO (NoCode, NoNext) VALUES ('a', 1)");
    conn_.Execute("INSERT INTO xxNO (NoCode, NoNext) VALUES ('b', 2)");
    const std::string sql = "SELECT NoCode FROM xxNO ORDER BY NoNext";
    std::string read;
    // The outer result stays open while the inner one runs the same text from its first row each
    // time, so the trace reads a(ab)b(ab).
    Recordset outer = conn_.Execute(sql);
    for (; !outer.Eof(); outer.MoveNext()) {
        read += outer("NoCode").Value().text() + "(";
        for (Recordset inner = conn_.Execute(sql); !inner.Eof(); inner.MoveNext())
            read += inner("NoCode").Value().text();
        read += ")";
    }
    EXPECT_EQ(read, "a(ab)b(ab)");
    // A fresh run of the same text sees the newly inserted row.
    conn_.Execute("INSERT INTO xxNO (NoCode, NoNext) VALUES ('c', 3)");
    std::string after;
    for (Recordset again = conn_.Execute(sql); !again.Eof(); again.MoveNext())
        after += again("NoCode").Value().text();
    EXPECT_EQ(after, "abc");
}

// A statement kept from before a change of the schema, made here or by another program, runs
// against the schema as it is now; a crosstab's columns are the values the data holds now.
TEST_F(AdoJet, KeptStatementsFollowSchemaAndDataChanges) {
    // kinds has 11 declared columns, and 12 after ALTER adds extra.
    const std::string all = "SELECT * FROM kinds";
    EXPECT_EQ(conn_.Execute(all).Fields().Count(), 11);
    conn_.Execute("ALTER TABLE kinds ADD COLUMN extra TEXT");
    EXPECT_EQ(conn_.Execute(all).Fields().Count(), 12);
    // The table is replaced directly in the file with a one-column version, and the same text then
    // yields that single field.
    sqliteExec(file_,
               "DROP TABLE kinds; CREATE TABLE kinds (only TEXT); "
               "INSERT INTO kinds VALUES ('x')");
    {
        Recordset rs = conn_.Execute(all);
        EXPECT_EQ(rs.Fields().Count(), 1);
        EXPECT_EQ(rs("only").Value(), Variant("x"));
    }
    sqliteExec(file_, "DROP TABLE kinds");
    // With the table dropped outside the connection, the kept text raises kNoTable.
    EXPECT_EQ(errorOf([&] { conn_.Execute(all); }).number(), ado::err::kNoTable);

    // The crosstab has one column for NoBy plus one per distinct NoCode: 2 fields with only a, and
    // 3 with a and b.
    const std::string crosstab =
        "TRANSFORM Count(NoNext) SELECT NoBy FROM xxNO GROUP BY NoBy PIVOT NoCode";
    conn_.Execute("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('a', 'X', 1)");
    EXPECT_EQ(conn_.Execute(crosstab).Fields().Count(), 2);
    conn_.Execute("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('b', 'X', 1)");
    EXPECT_EQ(conn_.Execute(crosstab).Fields().Count(), 3);
}

TEST_F(AdoJet, StoredProceduresAreRefused) {
    Command cmd;
    cmd.ActiveConnection(conn_);
    cmd.CommandText("getNoNext");
    cmd.CommandType(ado::adCmdStoredProc);
    // Refreshing parameters of a stored-procedure command raises kFail with this message and
    // records one error. Execute fails as well.
    const VbError e = errorOf([&] { cmd.Parameters().Refresh(); });
    EXPECT_EQ(e.number(), ado::err::kFail);
    EXPECT_EQ(e.description(), "Stored procedures are not supported by this provider.");
    EXPECT_EQ(conn_.Errors().Count(), 1);
    EXPECT_EQ(errorOf([&] { cmd.Execute(); }).number(), ado::err::kFail);
}

TEST_F(AdoJet, MainConnectionIsAModuleValue) {
    // The test expects gConn closed at the start and leaves it closed at the end.
    EXPECT_EQ(gConn.State(), ado::adStateClosed);
    gConn.Open(jetConnectionString(file_));
    EXPECT_EQ(gConn.Execute("SELECT t FROM kinds")(0).Value(), Variant("007"));
    gConn = Connection();  // a new object in its place releases the old connection
    EXPECT_EQ(gConn.State(), ado::adStateClosed);
}

}  // namespace
}  // namespace tv::test
