// Access files under the Jet provider: every user table copied with Jet's field types and
// values, the text of Jet 4 and Jet 3 files, Jet SQL on the copy, the database password, and
// every kind of write refused with the data left as it was. The sample files are public ones
// (fixtures/mdb/README.md), kept gzipped and unpacked into a temp folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "data/MdbImport.h"
#include "data/MdbImportFixture.h"
#include "runtime/Cp950.h"

namespace tv::test {
namespace {

constexpr int32_t kAuthFailed = -2147217843;

TEST_F(MdbImport, UserTablesKeepJetsFieldTypesAndValues) {
    Connection c = openFixture("jackcess_testV2000.mdb");
    struct Case {
        const char* column;
        int type;
        Variant rowAbcdefg;
        Variant rowA;
    };
    const Case cases[] = {
        {"A", ado::adVarWChar, Variant("abcdefg"), Variant("a")},
        {"B", ado::adVarWChar, Variant("hijklmnop"), Variant("b")},
        {"C", ado::adUnsignedTinyInt, Variant(int64_t{2}), Variant(int64_t{0})},
        {"D", ado::adSmallInt, Variant(int64_t{222}), Variant(int64_t{0})},
        {"E", ado::adInteger, Variant(int64_t{333333333}), Variant(int64_t{0})},
        {"F", ado::adDouble, Variant(444.555), Variant(0.0)},
        {"G", ado::adDate, Variant(VbDate::fromParts(1974, 9, 21)),
         Variant(VbDate::fromParts(1981, 12, 12))},
        {"H", ado::adCurrency, Variant(Currency{35000}), Variant(Currency{0})},
        {"I", ado::adBoolean, Variant(true), Variant(false)},
    };
    Recordset rs = c.Execute("SELECT * FROM Table1 ORDER BY A DESC");
    for (const auto& k : cases) {
        EXPECT_EQ(rs(k.column).Type(), k.type) << k.column;
        EXPECT_EQ(rs(k.column).Value(), k.rowAbcdefg) << k.column;
    }
    EXPECT_EQ(rs("A").DefinedSize(), 50);
    EXPECT_EQ(rs("B").DefinedSize(), 100);
    rs.MoveNext();
    for (const auto& k : cases) EXPECT_EQ(rs(k.column).Value(), k.rowA) << k.column;
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());

    EXPECT_EQ(c.Execute("SELECT * FROM Table2").Fields().Count(), 89);
    EXPECT_EQ(c.Execute("SELECT * FROM Table4")("data").Type(), ado::adGUID);
}

TEST_F(MdbImport, SystemTablesAreNotCopied) {
    Connection c = openFixture("jackcess_queryTestV2000.mdb");
    EXPECT_TRUE(c.Execute("SELECT * FROM Table3").Eof());
    for (const char* name : {"MSysObjects", "MSysQueries", "tv_saved_queries"}) {
        const VbError e = errorOf([&] { c.Execute(std::string("SELECT * FROM ") + name); });
        EXPECT_EQ(e.number(), ado::err::kNoTable) << name;
    }
}

// A table's rows are copied when a statement first names it, directly or through a saved query;
// a transaction rolled back after that does not leave the table empty.
TEST_F(MdbImport, TablesAreReadWhenFirstNamed) {
    Connection c = openFixture("ucanaccess_pivot.mdb");
    c.BeginTrans();
    EXPECT_EQ(c.Execute("SELECT Count(*) AS n FROM q_trim")("n").Value().toLong(), 4);
    c.RollbackTrans();
    EXPECT_EQ(c.Execute("SELECT Count(*) AS n FROM [T_PIVOT]")("n").Value().toLong(), 4);
    EXPECT_EQ(c.Execute("SELECT Count(*) AS n FROM q_trim")("n").Value().toLong(), 4);
}

TEST_F(MdbImport, ReadingATableReportsItsProgress) {
    struct Note {
        std::string table;
        int64_t read, total;
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> notes;
    driver::setMdbProgress([&](const std::string& table, int64_t read, int64_t total) {
        notes.push_back({table, read, total});
    });
    Connection c = openFixture("meza_test.mdb");
    EXPECT_TRUE(notes.empty());  // opening reads no rows
    c.Execute("SELECT * FROM merchant_taylors");
    c.Execute("SELECT * FROM merchant_taylors");
    driver::setMdbProgress(nullptr);
    EXPECT_EQ(notes, (std::vector<Note>{{"merchant_taylors", 20, 20}}));
}

// Uncompressed and compressed UTF-16, one row holding every character from U+0001 to U+00FF.
TEST_F(MdbImport, Jet4TextsComeThroughByteExact) {
    std::string everyLatin1;
    for (unsigned cp = 1; cp <= 0xFF; ++cp) {
        if (cp < 0x80) {
            everyLatin1 += static_cast<char>(cp);
        } else {
            everyLatin1 += static_cast<char>(0xC0 | (cp >> 6));
            everyLatin1 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    const std::string expected[] = {
        "only ascii chars",
        "\u00E4\u00E4kk\u00F6si\u00E4",
        "\u041C\u0438\u0440",
        "\u03F0\u03B1\u1F76 \u03C4\u1F79\u03C4' \u1F10\u03B3\u1F7C "
        "\u039A\u1F7B\u03F0\u03BB\u03C9\u03C0\u03B1",
        "\u6F22\u5B57\u4EEE\u540D\u4EA4\u3058\u308A\u6587",
        "3L9\x1D"
        "52\x02"
        "_AB(\u00A5\x05"
        "!!V",
        "\u00FCmlaut",
        everyLatin1,
    };
    Connection c = openFixture("jackcess_testUnicodeCompV2003.mdb");
    Recordset rs = c.Execute("SELECT ID, Unicode FROM [Table] ORDER BY ID");
    for (const auto& text : expected) {
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs("Unicode").Value().text(), text) << "ID " << rs("ID").Value().text();
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.Eof());
}

// The file holds "GBK" and 编码 in GBK bytes; its header claims code page 1252.
TEST_F(MdbImport, Jet3TextIsReadInCodePage950UnlessMdbJet3CharsetNamesAnother) {
    const auto file = unpack("ucanaccess_charsetGBK.mdb");
    const std::string stored = "GBK\xB1\xE0\xC2\xEB";
    {
        ScopedEnv unset("MDB_JET3_CHARSET", std::nullopt);
        Recordset rs = open(file).Execute("SELECT ID, field1 FROM table1");
        EXPECT_EQ(rs("ID").Value(), Variant(int64_t{2}));
        EXPECT_EQ(rs("field1").Value().text(), fromCp950(stored));
    }
    ScopedEnv gbk("MDB_JET3_CHARSET", "GBK");
    EXPECT_EQ(open(file).Execute("SELECT field1 FROM table1")("field1").Value().text(),
              "GBK\u7F16\u7801");
}

// Jet keeps days before 1899-12-30 as negative serials; libmdb's text form of them is wrong, the
// raw serial is right.
TEST_F(MdbImport, DatesBefore1900AndNullsComeThroughAsStored) {
    Connection c = openFixture("meza_test.mdb");
    struct Case {
        int id;
        const char* column;
        Variant value;
    };
    const Case cases[] = {
        {2, "Freedom", Variant(VbDate::fromParts(1601, 5, 11))},
        {23, "Freedom", Variant(VbDate::fromParts(1596, 7, 12))},
        {31, "Livery", Variant(VbDate::fromParts(1808, 10, 27))},
        {22, "Freedom", Variant(VbDate::fromParts(1911, 11, 7))},
        {2, "Livery", Variant::Null()},
        {2, "Notes", Variant::Null()},
        {2, "Remarks", Variant::Null()},
    };
    for (const auto& k : cases) {
        Recordset rs = c.Execute("SELECT [" + std::string(k.column) +
                                 "] FROM merchant_taylors WHERE [Id No] = " + std::to_string(k.id));
        EXPECT_EQ(rs(0).Value(), k.value) << k.id << " " << k.column;
    }
    EXPECT_EQ(c.Execute("SELECT [Remarks] FROM merchant_taylors")(0).Type(), ado::adLongVarWChar);
    Recordset counts = c.Execute(
        "SELECT Sum(IIf([Freedom] < #1700/1/1#, 1, 0)) AS early, "
        "Sum(IIf([Freedom] Is Null, 1, 0)) AS missing FROM merchant_taylors");
    EXPECT_EQ(counts("early").Value().toLong(), 14);
    EXPECT_EQ(counts("missing").Value().toLong(), 1);
}

// One byte of row "a" of Table1 changed — the end of its variable-length data — leaves its B a
// zero-length text: not a NULL, as libmdb's bound text would have it.
TEST_F(MdbImport, AZeroLengthTextStaysApartFromNull) {
    const auto file = unpack("jackcess_testV2000.mdb");
    std::string bytes = readFile(file);
    constexpr size_t kEndOfRowAData = 27 * 4096 + 0xF89 + 0x25;
    ASSERT_EQ(bytes.at(kEndOfRowAData), '\x25');
    bytes[kEndOfRowAData] = '\x23';
    writeFile(file, bytes);

    Recordset rs = open(file).Execute("SELECT A, B FROM Table1 ORDER BY A");
    EXPECT_EQ(rs("A").Value(), Variant("a"));
    EXPECT_FALSE(rs("B").Value().isNull());
    EXPECT_EQ(rs("B").Value(), Variant(""));
}

TEST_F(MdbImport, JetSqlWithDateLiteralsAndConcatenationRunsOnTheCopy) {
    Connection c = openFixture("ucanaccess_pivot.mdb");
    Recordset rs = c.Execute(
        "SELECT c_cod & \" \" & Format(c_dt, \"yyyy-mm-dd hh:nn\") AS k, c_val FROM t_pivot "
        "WHERE c_dt >= #2013/05/01# ORDER BY c_cod");
    EXPECT_EQ(rs("k").Value(), Variant("paperino 2013-05-30 13:18"));
    EXPECT_EQ(rs("c_val").Value(), Variant(Currency{44440000}));
    rs.MoveNext();
    EXPECT_EQ(rs("k").Value(), Variant("pippo 2013-05-30 13:18"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());

    Recordset total =
        c.Execute("SELECT Sum(c_val) AS total FROM t_pivot WHERE c_dt = #2013/01/30 13:18:14#");
    EXPECT_EQ(total("total").Value().toDouble(), 476.0);
}

// Jet's semantics on an Access file as far as a read-only copy allows: ties kept by TOP,
// crosstabs, texts read as dates, case beyond ASCII, Jet's functions and field types.
TEST_F(MdbImport, JetSemanticsOnTheCopyWithFieldTypes) {
    Connection c = openFixture("ucanaccess_pivot.mdb");
    struct Case {
        const char* sql;
        std::string types;  // field types, comma-separated
        std::string rows;   // fields by "|", rows by ";", values in their default text form
    };
    const Case cases[] = {
        {"SELECT TOP 1 c_cod, c_dt FROM t_pivot ORDER BY c_dt DESC", "202,7",
         "paperino|2013/5/30 13:18:14;pippo|2013/5/30 13:18:14"},
        {"TRANSFORM Sum(c_val) SELECT c_dt FROM t_pivot GROUP BY c_dt PIVOT c_cod", "7,6,6,6,6",
         "2013/1/30 13:18:14||33||443;2013/5/30 13:18:14|4444||122|"},
        {"TRANSFORM Count(*) SELECT Year(c_dt) AS y FROM t_pivot GROUP BY Year(c_dt)"
         " PIVOT Month(c_dt) IN (1, 5, 12)",
         "3,3,3,3", "2013|2|2|0"},
        {"SELECT c_cod FROM t_pivot WHERE c_dt = '2013/1/30 13:18:14' AND c_cod <> 'PLUTO'", "202",
         "piero"},
        {"SELECT Int(c_dt), -True, DatePart('q', c_dt), Str(c_val), CCur(c_val / 3) FROM t_pivot"
         " WHERE c_cod = 'Piero'",
         "7,3,3,202,6", "2013/1/30|1|1| 33|11"},
        {"SELECT First(c_cod), Last(c_cod), Round(StDevP(c_val), 2), Sum(c_val) FROM t_pivot"
         " WHERE c_dt > #January 1, 2013# AND c_dt < #30-May-2013#",
         "202,202,5,6", "piero|pluto|205|476"},
        {"SELECT Sum(c_val) AS s, Max(c_dt) AS m FROM t_pivot WHERE c_cod = 'none'", "6,7", "|"},
        {"SELECT TOP 1 c_cod FROM t_pivot UNION ALL SELECT TOP 1 c_cod FROM t_pivot", "202",
         "paperino;paperino"},
    };
    for (const Case& k : cases) {
        Recordset rs = c.Execute(k.sql);
        std::string types, rows;
        for (int i = 0; i < rs.Fields().Count(); ++i)
            types += (i ? "," : "") + std::to_string(rs.Fields(i).Type());
        for (; !rs.Eof(); rs.MoveNext()) {
            rows += rows.empty() ? "" : ";";
            for (int i = 0; i < rs.Fields().Count(); ++i)
                rows += (i ? "|" : "") + rs.Fields(i).Value().text();
        }
        EXPECT_EQ(types, k.types) << k.sql;
        EXPECT_EQ(rows, k.rows) << k.sql;
    }
    for (const char* write :
         {"SELECT c_cod INTO t2 FROM t_pivot", "DELETE t.* FROM t_pivot AS t WHERE c_val > 100",
          "UPDATE t_pivot AS a INNER JOIN t_pivot AS b ON a.c_cod = b.c_cod"
          " SET a.c_val = 1"}) {
        EXPECT_EQ(errorOf([&] { c.Execute(write); }).description(), kReadOnly) << write;
    }
}

TEST_F(MdbImport, EveryWriteIsRefusedAndTheDataStaysAsItWas) {
    const auto file = unpack("jackcess_testV2000.mdb");
    const std::string before = readFile(file);
    Connection c = open(file);
    auto expectReadOnly = [&](const std::function<void()>& write, const std::string& what) {
        const VbError e = errorOf(write);
        EXPECT_EQ(e.number(), ado::err::kFail) << what;
        EXPECT_EQ(e.description(), kReadOnly) << what;
        ASSERT_EQ(c.Errors().Count(), 1) << what;
        EXPECT_EQ(c.Errors()[0].Description, kReadOnly) << what;
    };
    for (const char* sql : {
             "INSERT INTO Table1 (A, E) VALUES ('x', 1)",
             "UPDATE Table1 SET E = 7 WHERE A = 'a'",
             "DELETE FROM Table1",
             "CREATE TABLE Extra (n LONG)",
             "ALTER TABLE Table1 ADD COLUMN z LONG",
             "CREATE INDEX ByA ON Table1 (A)",
             "DROP TABLE Table1",
         })
        expectReadOnly([&] { c.Execute(sql); }, sql);

    c.BeginTrans();
    expectReadOnly([&] { c.Execute("UPDATE Table1 SET E = 7"); }, "in a transaction");
    c.CommitTrans();

    Recordset rs;
    rs.Open("SELECT * FROM Table1 ORDER BY A", c, ado::adOpenDynamic, ado::adLockPessimistic);
    EXPECT_EQ(rs("A").Value(), Variant("a"));
    expectReadOnly([&] { rs("E") = Variant(int64_t{5}); }, "field assignment");
    expectReadOnly(
        [&] {
            rs.AddNew();
            rs.Update();
        },
        "AddNew");
    rs.Close();

    Recordset check = c.Execute("SELECT Count(*) AS n, Sum(E) AS total FROM Table1");
    EXPECT_EQ(check("n").Value().toLong(), 2);
    EXPECT_EQ(check("total").Value().toLong(), 333333333);
    EXPECT_EQ(readFile(file), before);
}

TEST_F(MdbImport, APasswordProtectedFileOpensOnlyWithItsPassword) {
    const auto file = unpack("mdbreader_V2000_with-password.mdb");
    for (const char* wrong : {"", "Password", "passwor", "password1"}) {
        const VbError e = errorOf([&] { open(file, wrong); });
        EXPECT_EQ(e.number(), kAuthFailed) << wrong;
        EXPECT_EQ(e.description(), "Not a valid password.") << wrong;
    }
    Recordset rs = open(file, "password").Execute("SELECT Data FROM Table1 ORDER BY ID");
    for (const char* data : {"One", "Two", "Three"}) {
        EXPECT_EQ(rs("Data").Value(), Variant(data));
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.Eof());
}

// libmdb reads the missing pages of a file cut short as empty ones, without an error.
TEST_F(MdbImport, AFileCutShortIsRefusedRatherThanReadAsEmpty) {
    const auto whole = unpack("jackcess_testV2000.mdb");
    const auto cut = temp_ / "cut.mdb";
    writeFile(cut, readFile(whole).substr(0, 40000));
    const VbError e = errorOf([&] { open(cut); });
    EXPECT_EQ(e.number(), ado::err::kFail);
    EXPECT_EQ(e.description(), "Unrecognized database format '" + cut.string() + "'.");
}

}  // namespace
}  // namespace tv::test
