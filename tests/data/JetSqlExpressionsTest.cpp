// Jet's operators, literals and functions as SQLite runs them after translation, and the
// statement forms around them (TOP, DISTINCTROW, subqueries, errors).

#include <string>
#include <utility>
#include <vector>

#include "JetSqlFixture.h"
#include "data/jet/JetText.h"

namespace tv::test {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

const Cases kOperators = {
    // / is real division and refuses zero.
    {"7 / 2", "3.5"},
    {"6 / 3", "2.0"},
    {"1 / 0", "#11#Division by zero"},
    {"0 / 0", "#6#Overflow"},
    // \ and Mod round their operands (banker's) before dividing; the quotient is truncated.
    {"11 \\ 4", "2"},
    {"7 \\ 3.5", "1"},
    {"5 \\ 2.5", "2"},
    {"-7 \\ 2", "-3"},
    {"3 \\ 0.4", "#11#Division by zero"},
    {"Null \\ 2", "NULL"},
    {"19 Mod 6.7", "5"},
    {"12.6 Mod 5", "3"},
    {"-7 Mod 3", "-1"},
    // \ and Mod work on Longs: anything beyond overflows instead of wrapping.
    {"1e300 \\ 7", "#6#Overflow"},
    {"1e19 \\ 3", "#6#Overflow"},
    {"9.3e18 \\ 1", "#6#Overflow"},
    {"1e300 Mod 7", "#6#Overflow"},
    {"2147483647.5 \\ 1", "#6#Overflow"},
    {"-2147483648 \\ -1", "#6#Overflow"},
    // Longs that overflow become Doubles; a minus before a negative value is no comment.
    {"2147483647 + 1", "2147483648.0"},
    {"-2147483647 - 2", "-2147483649.0"},
    {"-True", "1"},
    {"- -1", "1"},
    {"-(1 = 1) - -(2 > 1)", "0"},
    // & takes Null as "" unless both are Null; + joins texts, adds numbers, moves dates.
    {"Null & 'x'", "x"},
    {"Null & Null", "NULL"},
    {"1 & 2", "12"},
    {"2.5 & ''", "2.5"},
    {"#3/5/2024# & ''", "2024/3/5"},
    {"'1' + '2'", "12"},
    {"'a' + Null", "NULL"},
    {"1 + '2'", "3.0"},
    {"#1/31/2024# + 1", "2024-02-01 00:00:00"},
    {"#3/5/2024# - 1", "2024-03-04 00:00:00"},
    {"#3/5/2024# - #3/1/2024#", "4.0"},
    // VB's precedence, and True as -1.
    {"1 + 2 & 3", "33"},
    {"10 \\ 3 * 2", "1"},
    {"8 Mod 6 \\ 2", "2"},
    {"5 Mod 3 * 2", "5"},
    {"-2 ^ 2", "-4.0"},
    {"2 ^ 3 ^ 2", "64.0"},
    {"2 ^ -1", "0.5"},
    {"'a' & 1 + 2 = 'a3'", "-1"},
    {"Not 1 = 2", "-1"},
    {"3 > 2 = True", "-1"},
    {"1 = 1 And 2 = 2", "-1"},
    {"1 = 2 Or 2 = 3", "0"},
    {"1 < 2 Xor 2 < 3", "0"},
    {"'ab' Like 'a' & '%'", "-1"},
    {"2 Not Between 1 + 2 And 4", "-1"},
    {"'s1' In ('S1', 'A1')", "-1"},
    {"UCase('a') = 'A' And 'b' Between 'A' And 'C'", "-1"},
    {"False", "0"},
    // Date literals in U.S. order, falling back when the month cannot be one.
    {"#3/5/2024#", "2024-03-05 00:00:00"},
    {"#13/5/2024#", "2024-05-13 00:00:00"},
    {"#2024/03/05 00:00:00#", "2024-03-05 00:00:00"},
    {"#2024-03-05#", "2024-03-05 00:00:00"},
    {"#13:05#", "1899-12-30 13:05:00"},
    {"#3/5/2024# = #2024/03/05 00:00:00#", "-1"},
    {"#5-Mar-2024#", "2024-03-05 00:00:00"},
    {"#March 5, 2024#", "2024-03-05 00:00:00"},
    {"#Sept 30 2024 13:05#", "2024-09-30 13:05:00"},
    {"#2024 mar 5#", "2024-03-05 00:00:00"},
    {"#5 Mar 24#", "2024-03-05 00:00:00"},
    {"#Foo 5, 2024#", "#-2147217900#Syntax error in date in query expression '#Foo 5, 2024#'."},
    {"#13/32/2024#", "#-2147217900#Syntax error in date in query expression '#13/32/2024#'."},
    // Text literals in either quote.
    {"\"abc\"", "abc"},
    {"\"O\"\"Neil\"", "O\"Neil"},
    {"\"it's\"", "it's"},
    {"'a#b&c [x]'", "a#b&c [x]"},
    {"'007' & ''", "007"},
    // LIKE with ANSI wildcards and sets, without case also beyond ASCII.
    {"'É' Like 'é%'", "-1"},
    {"'abc' Like 'A_C'", "-1"},
    {"'50%' Like '%[%]'", "-1"},
    {"'50' Like '%[%]'", "0"},
    {"'d' Like '[!a-c]'", "-1"},
    {"'ab' Like 'a*'", "0"},
    {"Null Like 'a'", "NULL"},
};

const Cases kFunctions = {
    {"Left('abcdef', 2)", "ab"},
    {"Right('龜苓膏', 2)", "苓膏"},
    {"Mid('abcdef', 2, 3)", "bcd"},
    {"Mid('abcdef', 5)", "ef"},
    {"Len('龜苓膏')", "3"},
    {"Len(Null)", "NULL"},
    {"Trim('  a b  ') & '|' & LTrim('  a ') & '|' & RTrim(' a  ')", "a b|a | a"},
    {"UCase('ａbcé') & LCase('ÄБC')", "ＡBCÉäбc"},
    {"InStr('abcb', 'B')", "2"},
    {"InStr(3, 'abcb', 'b')", "4"},
    {"InStr(1, 'abcb', 'B', 0)", "0"},
    {"Val(' 2 45 7')", "2457.0"},
    {"CStr(1 / 3)", "0.333333333333333"},
    {"CStr(Null)", "#94#Invalid use of Null"},
    {"CLng(2.5) & CInt(3.5)", "24"},
    {"CInt(40000)", "#6#Overflow"},
    {"CDbl('1.5')", "1.5"},
    {"CDate('2024/3/5')", "2024-03-05 00:00:00"},
    {"Format(#3/5/2024 13:05:07#, 'yyyy/mm/dd hh:nn:ss')", "2024/03/05 13:05:07"},
    {"Format(5459.4, '##,##0.00')", "5,459.40"},
    {"Format(7, '0000')", "0007"},
    {"Format(#3/5/2024 14:07#, 'Short Date') & '|' & Format(#3/5/2024 14:07#, 'Medium Time')",
     "2024/3/5|下午 02:07"},
    {"Format(1234.5, 'Currency') & '|' & Format(0.25, 'Percent') & '|' & Format(1, 'Yes/No')",
     "NT$1,234.50|25.00%|Yes"},
    {"Now()", "2024-03-05 14:30:15"},
    {"Date()", "2024-03-05 00:00:00"},
    {"Time()", "1899-12-30 14:30:15"},
    {"Year(Now()) & Month(Now()) & Day(Now()) & Hour(Now()) & Minute(Now()) & Second(Now())",
     "202435143015"},
    {"Weekday(#3/5/2024#) & Weekday(#3/5/2024#, 2)", "32"},
    {"DateAdd('m', 1, #1/31/2024#)", "2024-02-29 00:00:00"},
    {"DateAdd('yyyy', 1, #2/29/2024#)", "2025-02-28 00:00:00"},
    {"DateAdd('d', -1, #3/1/2024#)", "2024-02-29 00:00:00"},
    {"DateAdd('h', 11, #3/5/2024 13:00#)", "2024-03-06 00:00:00"},
    {"DateDiff('d', #3/1/2024#, #3/5/2024 23:59#)", "4"},
    {"DateDiff('m', #1/31/2024#, #2/1/2024#)", "1"},
    {"DateDiff('ww', #3/2/2024#, #3/3/2024#)", "1"},
    {"DateDiff('h', #3/5/2024 13:59#, #3/5/2024 14:00#)", "1"},
    {"DateSerial(2024, 13, 1)", "2025-01-01 00:00:00"},
    {"DateSerial(2024, 3, 0)", "2024-02-29 00:00:00"},
    {"DateSerial(1990 - 10, 8 - 2, 1 - 1)", "1980-05-31 00:00:00"},
    {"IIf(1 = 2, 'a', 'b')", "b"},
    {"IIf(0 = 0, 0, 1 / 0)", "0"},
    {"IIf(Null, 1, 2)", "2"},
    {"IsNull(Null) & IsNull('')", "-10"},
    {"Abs(-3)", "3"},
    {"Int(-2.5) & Fix(-2.5)", "-3-2"},
    {"Round(2.5) & Round(3.5) & Round(1.2345, 2)", "241.23"},
    {"Space(3) & String(3, 'xy') & String(2, 65)", "   xxxAA"},
    {"Replace('aXbx', 'x', '-')", "a-b-"},
    {"Replace('aXbx', 'x', '-', 1, -1, 0)", "aXb-"},
    {"StrComp('abc', 'ABC') & StrComp('abc', 'ABC', 0)", "01"},
    {"Sgn(-5)", "-1"},
    {"IsDate('2024/02/30') & IsNumeric('12.5')", "0-1"},
    {"Int(#3/5/2024 13:00#) & '|' & Fix(#3/5/2024 13:00#)", "2024/3/5|2024/3/5"},
    {"Int(#3/5/2024 13:00#) = #3/5/2024#", "-1"},
    {"Int(2.5) & Fix(-2.5)", "2-2"},
    {"DatePart('q', #3/5/2024#) & DatePart('y', #3/5/2024#) & DatePart('ww', #3/5/2024#)", "16510"},
    {"DatePart('w', #3/5/2024#, 2) & DatePart('yyyy', #3/5/2024#) & DatePart('n', #13:05#)",
     "220245"},
    {"DatePart('ww', #1/1/2021#, 1, 2) & '|' & DatePart('ww', #1/3/2021#, 1, 3)", "53|1"},
    {"DateValue(#3/5/2024 13:05#)", "2024-03-05 00:00:00"},
    {"DateValue('2024/3/5 13:05')", "2024-03-05 00:00:00"},
    {"TimeValue(#3/5/2024 13:05#)", "1899-12-30 13:05:00"},
    {"DateValue(Null)", "NULL"},
    {"Str(5) & '|' & Str(-5) & '|' & Str(2.5)", " 5|-5| 2.5"},
    {"Str(Null)", "NULL"},
    {"Chr(65) & Asc('a') & Chr(Asc('龜'))", "A97龜"},
    {"Asc('')", "#5#Invalid procedure call or argument"},
    {"LenB('ab龜')", "6"},
    {"InStrRev('abcabc', 'b') & InStrRev('abcabc', 'B', 4) & InStrRev('abc', 'x')", "520"},
    {"InStrRev('abcabc', 'B', -1, 0)", "0"},
    {"Space(2000000000)", "#14#Out of string space"},
    {"String(2000000000, 'x')", "#14#Out of string space"},
    {"Replace(Space(100000), ' ', Space(100000))", "#14#Out of string space"},
    {"Switch(1 = 2, 'a', 2 = 2, 'b')", "b"},
    {"Switch(1 = 2, 'a')", "NULL"},
    {"Switch(0 = 0, 0, True, 1 / 0)", "0"},
    {"Switch(1 = 1)",
     "#-2147217900#Wrong number of arguments used with function in query expression "
     "'Switch(1 = 1)'."},
    {"Choose(2, 'a', 'b', 'c') & Choose(4, 'a') & Choose(0, 'a')", "b"},
    {"CCur(1.23456)", "1.2346"},
    {"CSng(1.1)", "1.10000002384186"},
    {"CBool(5) & CBool(0)", "-10"},
    {"CBool(5) + 0", "-1"},
    {"CByte(255.4) & CVar(3)", "2553"},
    {"CByte(256)", "#6#Overflow"},
    {"CStr(#3/5/2024#) & CDate(#3/5/2024#)", "2024/3/52024/3/5"},
    {"DateAdd('d', 1e300, #3/5/2024#)", "#6#Overflow"},
    {"DateAdd('yyyy', 1537228672809129302, #3/5/2024#)", "#6#Overflow"},
    {"Format(#3/5/2024#, 'yy-m-d') & Format(0.5, '0%')", "24-3-550%"},
    {"Nz(Null, 0)", "#-2147217900#Undefined function 'Nz' in expression."},
    {"Left('a')",
     "#-2147217900#Wrong number of arguments used with function in query expression "
     "'Left('a')'."},
};

TEST_F(JetSqlTest, OperatorsFollowVb) {
    for (const auto& [expression, expected] : kOperators) {
        EXPECT_EQ(run("SELECT " + expression), expected) << expression;
    }
}

TEST_F(JetSqlTest, FunctionsFollowVb) {
    for (const auto& [expression, expected] : kFunctions) {
        EXPECT_EQ(run("SELECT " + expression), expected) << expression;
    }
}

TEST_F(JetSqlTest, StatementForms) {
    const Cases cases = {
        {"SELECT TOP 2 RNo FROM ORDERH ORDER BY RNo", "1;2"},
        // TOP keeps the rows tied with the last one; a UNION member may have its own TOP.
        {"SELECT TOP 2 StoreID FROM ORDERH ORDER BY StoreID", "S01;S01;S01;S01"},
        {"SELECT TOP 1 h.OPDate, Count(*) FROM ORDERH h GROUP BY h.OPDate ORDER BY Count(*) DESC",
         "2024-03-05 00:00:00|3"},
        {"SELECT TOP 1 RNo, OPDate FROM ORDERH ORDER BY OPDate DESC",
         "2|2024-03-05 00:00:00;3|2024-03-05 00:00:00;4|2024-03-05 00:00:00"},
        {"SELECT TOP 1 RNo FROM ORDERH UNION SELECT TOP 2 RNo + 10 FROM ORDERI ORDER BY RNo DESC",
         "12;11;1"},
        {"SELECT TOP 1 RNo FROM ORDERH UNION ALL SELECT TOP 50 PERCENT RNo FROM MATRPT", "1;1"},
        {"SELECT First(ItemName), Last(ItemName), Round(StDev(Qty), 4), Round(StDevP(Qty), 4),"
         " Round(Var(Qty), 4), Round(VarP(Qty), 4) FROM ORDERI WHERE OrderPID = 'A01-0002'",
         "雙人套餐|特種龜苓膏|1.1547|0.9428|1.3333|0.8889"},
        {"SELECT StDev(Qty), VarP(Qty), First(OPDate) FROM ORDERI WHERE RNo = 11", "NULL|0.0|NULL"},
        {"SELECT TOP 50 PERCENT RNo FROM ORDERH ORDER BY RNo DESC", "5;4;3"},
        {"SELECT DISTINCTROW StoreID FROM ORDERH ORDER BY StoreID", "S01;S01;S01;S01;S02"},
        {"SELECT Sum(Qty), Count(*), Max(RNo) + 1 FROM ORDERI WHERE OPDate = #1/1/2000#",
         "NULL|0|NULL"},
        {"SELECT Count(*) FROM ORDERI WHERE OPDate = #3/5/2024# OR OPDate Is Null", "11"},
        {"SELECT [RNo] FROM [ORDERH] WHERE [StoreID] = \"s02\";", "4"},
        {"SELECT RNo FROM ORDERH WHERE OrderPID IN (SELECT OrderPID FROM ORDERI WHERE Qty = 4)",
         "4"},
        {"SELECT h.RNo, Left(i.ItemName, 1) FROM (ORDERH AS h LEFT JOIN ORDERI AS i"
         " ON h.OrderPID = i.OrderPID) WHERE i.RNo = 13",
         "5|奶"},
        {"SELECT RNo FROM ORDERH h WHERE NOT EXISTS (SELECT * FROM ORDERI i"
         " WHERE i.OrderPID = h.OrderPID AND i.ItemType = 'S1') ORDER BY RNo",
         "3;5"},
        {"SELECT 1 AS nothing, 2 AS [filter], 3 AS 'x y'", "1|2|3"},
        {"DELETE * FROM MATORDER", "changes=0"},
        {"SELECT 1; SELECT 2", "#-2147217900#Characters found after end of SQL statement."},
        {"SELECT 1 +", "#-2147217900#Syntax error in query expression '1 +'."},
        {"SELECT RNo FROM ORDERH WHERE StoreID = 'S01' 'S02'",
         "#-2147217900#Syntax error (missing operator) in query expression "
         "'StoreID = 'S01' 'S02''."},
        {"SELECT 'abc", "#-2147217900#Syntax error in string in query expression ''abc'."},
    };
    for (const auto& [jet, expected] : cases) EXPECT_EQ(run(jet), expected) << jet;
    const std::string ddl = "CREATE TABLE T2 (Code TEXT COLLATE NOCASE, d DATETIME)";
    EXPECT_EQ(jet::translate(ddl), ddl);
}

// SELECT … INTO, UPDATE and DELETE over a join, and crosstabs, in the order given.
TEST_F(JetSqlTest, StatementFormsSqliteWritesDifferently) {
    struct Case {
        std::string jet;
        std::string expected;
        std::string show = {};
    };
    const std::vector<Case> cases = {
        {"SELECT TOP 1 RNo, StoreID INTO T9 FROM ORDERH WHERE StoreID = 's02'", ""},
        {"SELECT * FROM T9", "4|S02"},
        {"UPDATE ORDERH AS h INNER JOIN ORDERI AS i ON h.OrderPID = i.OrderPID"
         " SET h.Remark = i.ItemName WHERE i.ItemType = 'S2'",
         "changes=1"},
        {"UPDATE ORDERH h INNER JOIN ORDERI i ON h.OrderPID = i.OrderPID"
         " SET i.Remark = h.StoreID, i.UpdDate = '2024/3/6' WHERE h.StoreID = 'S02'",
         "changes=2"},
        {"SELECT RNo, Remark FROM ORDERH WHERE Remark Is Not Null", "3|加點餐"},
        {"SELECT RNo, UpdDate FROM ORDERI WHERE Remark = 's02'",
         "10|2024-03-06 00:00:00;9|2024-03-06 00:00:00"},
        {"UPDATE ORDERH h INNER JOIN ORDERI i ON h.OrderPID = i.OrderPID"
         " SET h.Remark = 'x', i.Remark = 'y'",
         "#-2147217900#Operation must use an updateable query."},
        {"TRANSFORM Sum(Qty) SELECT OrderPID FROM ORDERI WHERE OPDate = #3/5/2024#"
         " GROUP BY OrderPID PIVOT ItemType IN ('S1', 'n1')",
         "A01-0002|1|3;A01-0003|NULL|5;B01-0001|2|4"},
        {"TRANSFORM Sum(Qty) SELECT OPDate FROM ORDERI WHERE OrderPID Like 'A01%' AND OPDate Is "
         "Not Null Group By OPDate PIVOT ItemType",
         "2024-03-04 00:00:00|2|NULL|1|NULL;2024-03-05 00:00:00|3|8|1|1", "OPDate,A1,N1,S1,S2"},
        {"DELETE i.* FROM ORDERI AS i INNER JOIN ORDERH AS h ON i.OrderPID = h.OrderPID"
         " WHERE h.StoreID = 'S02'",
         "changes=2"},
        {"DELETE MATRPT.* FROM MATRPT WHERE RNo = 1", "changes=1"},
        {"SELECT Count(*) FROM ORDERI", "11"},
    };
    for (const Case& c : cases) {
        const std::string result = run(c.jet, c.show);
        if (!c.expected.empty()) {
            EXPECT_EQ(result, c.expected) << c.jet;
        }
    }
}

// Jet converts a text compared with or written to a date column to a date.
TEST_F(JetSqlTest, TextsMeetDateColumnsAsDates) {
    const std::string mismatch = "#-2147217913#Data type mismatch in criteria expression.";
    const Cases cases = {
        {"SELECT Count(*) FROM ORDERI WHERE OPDate >= '2024/3/5'", "8"},
        {"SELECT RNo FROM ORDERH h WHERE h.[OPDate] = '2024/3/4'", "1"},
        {"SELECT RNo FROM ORDERH WHERE '2024/3/4' = OPDate", "1"},
        {"SELECT RNo FROM ORDERH WHERE OPDate IN ('2024/3/4', '2024-03-04 00:00:00')", "1"},
        {"SELECT RNo FROM ORDERH WHERE OPDate BETWEEN '2024/3/4' AND '2024/3/4 23:59'", "1"},
        {"SELECT RNo FROM ORDERH WHERE OPDate = 'someday'", mismatch},
        {"SELECT ParamID FROM xxPARAM WHERE ParamValue = '2024/03/05'", "OPDATE"},
        {"UPDATE MATRPT SET SCDate = '2024/3/6' WHERE RNo = 1", "changes=1"},
        {"INSERT INTO MATORDER (OrderDate, RNo) VALUES ('2024/3/7 8:00', 1)", "changes=1"},
        {"INSERT INTO MATORDER VALUES (2, '2024-3-8', 'N', 'M', 1, '', Null, Null)", "changes=1"},
        {"SELECT SCDate FROM MATRPT", "2024-03-06 00:00:00"},
        {"SELECT RNo, OrderDate FROM MATORDER ORDER BY RNo",
         "1|2024-03-07 08:00:00;2|2024-03-08 00:00:00"},
        {"UPDATE MATRPT SET SCDate = 'x'", mismatch},
    };
    for (const auto& [jet, expected] : cases) EXPECT_EQ(run(jet), expected) << jet;
}

// Text compares without regard to case beyond ASCII too: Ä and ä, Ａ and ａ are the same letter.
TEST_F(JetSqlTest, TextComparesWithoutCaseBeyondAscii) {
    exec("INSERT INTO SHIFT VALUES ('B', 'Äpfel'), ('C', 'äpfel'), ('D', 'ÄPFEL'), ('E', 'ｘ')");
    const Cases cases = {
        {"SELECT 'Ä' = 'ä', 'ａ' = 'Ａ', 'a' < 'B', 'É' <> 'é'", "-1|-1|-1|0"},
        {"SELECT Count(*) FROM SHIFT WHERE ShiftName = 'äpfel'", "3"},
        {"SELECT Count(*) FROM SHIFT WHERE ShiftName IN ('ÄPFEL', 'Ｘ')", "4"},
        {"SELECT Count(*) FROM SHIFT WHERE ShiftName Between 'äpfel' And 'äpfel'", "3"},
        {"SELECT Count(*) FROM SHIFT WHERE UCase(ShiftID) = 'b'", "1"},
        {"SELECT Count(*), Min(ShiftID) FROM SHIFT GROUP BY ShiftName & '' ORDER BY Min(ShiftID)",
         "1|A;3|B;1|E"},
        {"SELECT Count(*) FROM (SELECT DISTINCT ShiftName & '' AS n FROM SHIFT)", "3"},
        // ShiftName is declared without NOCASE: as a bare column too.
        {"SELECT Count(*) FROM (SELECT DISTINCT ShiftName FROM SHIFT)", "3"},
        {"SELECT Count(*) FROM (SELECT ShiftName FROM SHIFT GROUP BY ShiftName)", "3"},
        {"SELECT Count(*) FROM SHIFT a INNER JOIN SHIFT b ON a.ShiftName = b.ShiftName", "11"},
        {"SELECT DISTINCT UCase(ShiftID) & '', 1 + 1 FROM SHIFT WHERE ShiftID < 'C'", "A|2;B|2"},
        {"SELECT ShiftID FROM SHIFT WHERE ShiftID <> 'A' ORDER BY LCase(ShiftName) & '', ShiftID",
         "B;C;D;E"},
    };
    for (const auto& [jet, expected] : cases) EXPECT_EQ(run(jet), expected) << jet;
}

// JETDATE, as the driver's triggers call it on every value written to a date column.
TEST_F(JetSqlTest, JetDateStoresDatesInFullOrRefusesThem) {
    const std::string mismatch = "#-2147217913#Data type mismatch in criteria expression.";
    const Cases cases = {
        {"JETDATE(38383.5)", "2005-01-31 12:00:00"},
        {"JETDATE('2005/01/31')", "2005-01-31 00:00:00"},
        {"JETDATE('2024-03-05 13:05:00')", "2024-03-05 13:05:00"},
        {"JETDATE('13:05')", "1899-12-30 13:05:00"},
        {"JETDATE(NULL)", "NULL"},
        {"JETDATE('test')", mismatch},
        {"JETDATE('')", mismatch},
        {"JETDATE(99999999)", mismatch},
    };
    for (const auto& [call, expected] : cases) EXPECT_EQ(runSqlite("SELECT " + call), expected);

    const auto error = jet::functionError(runSqlite("SELECT JETDATE('test')"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, -2147217913);
    EXPECT_EQ(error->description, "Data type mismatch in criteria expression.");
    EXPECT_FALSE(jet::functionError("no such table: T9"));
}

// Pieces joined by the translation never form SQLite's comment openers.
TEST(JetTranslate, NoCommentIsFormedBetweenPieces) {
    for (const char* jet : {"SELECT -True", "SELECT - -1", "SELECT 3 - -True * -(-2)",
                            "SELECT 2 * -1, 4 / -(-2), 8 / -True", "SELECT -(1 = 1) ^ -2",
                            "SELECT 1 WHERE -1 = -(-1) AND NOT -(2 > 1) = -1"}) {
        const std::string sql = jet::translate(jet);
        EXPECT_EQ(sql.find("--"), std::string::npos) << sql;
        EXPECT_EQ(sql.find("/*"), std::string::npos) << sql;
    }
}

// Nesting that no real statement needs is refused as Jet refuses it, not by running out of stack.
TEST(JetTranslate, DeepNestingIsTooComplex) {
    const auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string sql = "SELECT ";
        for (int i = 0; i < depth; ++i) sql += open;
        sql += "1";
        for (int i = 0; i < depth; ++i) sql += close;
        return sql;
    };
    EXPECT_NO_THROW(jet::translate(nested(90, "(", ")")));
    EXPECT_NO_THROW(jet::translate(nested(90, "Abs(", ")")));
    for (const std::string& sql :
         {nested(100000, "(", ")"), nested(100000, "-", ""), nested(100000, "NOT ", ""),
          nested(100000, "2^-(", ")"), nested(100000, "Abs(", ")")}) {
        try {
            jet::translate(sql);
            ADD_FAILURE() << sql.substr(0, 20);
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), -2147217900);
            EXPECT_EQ(e.description(), "Query is too complex.");
        }
    }
}

TEST(JetText, BytesThatAreNoUtf8SurviveCaseMapping) {
    const std::string text = "a\xFF\xC3(龜é";
    EXPECT_EQ(jet::encodeUtf8(jet::decodeUtf8(text)), text);
    EXPECT_EQ(jet::encodeUtf8(jet::toUpper(jet::decodeUtf8(text))), "A\xFF\xC3(龜É");
}

}  // namespace
}  // namespace tv::test
