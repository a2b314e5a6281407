#include <gtest/gtest.h>

#include "runtime/DateSql.h"
#include "runtime/Globals.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class DateSqlTest : public test::RuntimeTest {};

const Variant kMarch5 = Variant(VbDate::fromParts(2024, 3, 5, 14, 30));

TEST_F(DateSqlTest, DBDateDispByFormatName) {
    gDateSep = "/";
    const struct {
        Variant value;
        const char* format;
        const char* text;
    } cases[] = {
        {kMarch5, "CCMMDD", "1130305"},
        {Variant(VbDate::fromParts(2005, 3, 15)), "CCMMDD", "940315"},
        {kMarch5, "YYYY/MM", "2024/03"},
        {kMarch5, "YYMMDD", "240305"},
        {kMarch5, "CC/MM/DD", "113/03/05"},
        {kMarch5, "YYYY/MM/DD", "2024/03/05"},
        {kMarch5, "YY/MM/DD", "24/03/05"},
        {Variant(VbDate::fromParts(2005, 3, 15)), "YY/MM/DD", "05/03/15"},
        {Variant(VbDate::fromParts(2000, 1, 2)), "YY/MM/DD", "00/01/02"},
        {kMarch5, "yyyy-mm-dd hh:nn", "2024-03-05 00:00"},  // the time is dropped
        {Variant("2024/3/5 13:00"), "YYYY/MM/DD", "2024/03/05"},
        {Variant("not a date"), "YYYY/MM/DD", ""},
        {Variant::Null(), "YYYY/MM/DD", ""},
        {Variant(""), "YYYY/MM/DD", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DBDateDisp(c.value, c.format), c.text) << c.format;
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(DateSqlTest, DBDateDispFollowsTheSeparatorAndTheCalendarSetting) {
    EXPECT_EQ(DBDateDisp(kMarch5, "YYYY/MM/DD"), "20240305");  // empty gDateSep
    EXPECT_EQ(DBDateDisp(kMarch5), "2024/3/5");                // empty gCalendar: short date
    gCalendar = "CC/MM/DD";
    gDateSep = "/";
    EXPECT_EQ(DBDateDisp(kMarch5), "113/03/05");
}

TEST_F(DateSqlTest, DBDateSaveByCalendar) {
    const struct {
        const char* calendar;
        const char* text;
        const char* saved;
    } cases[] = {
        {"CC/MM/DD", "94/03/15", "2005/03/15"},
        {"CC/MM/DD", "094/03/15", ""},
        {"CC/MM/DD", "94/02/30", ""},
        {"CC/MM/DD", "94/3/15 ", ""},   // "2005/3//15"
        {"CC/MM/DD", ".5/03/05", ""},   // "1911.5/03/05"
        {"CC/MM/DD", "94/03/15 ", ""},  // nine characters
        {"CC/MM/DD", "94/03/1", ""},    // seven characters
        {"CC/MM/DD", " 94/03/15", ""},
        {"CC/MM/DD", "00/01/01", "1911/01/01"},
        {"CC/MM/DD", "94年03月15", "2005/03/15"},  // eight characters, not bytes
        {"YYYY/MM/DD", " 2024/3/5 ", "2024/3/5"},
        {"YYYY/MM/DD", "2024/03/05 ", ""},
        {"YYYY/MM/DD", "/2024/3/05", ""},
        {"YYYY/MM/DD", "20240305  ", ""},
        {"YYYY/MM/DD", "2024/03/05", "2024/03/05"},
        {"YYYY/MM/DD", "2024/3/5", ""},
        {"YYYY/MM/DD", "2024/13/05", ""},
        {"", "24/03/05", "2024/03/05"},
        {"", " 24/03/05 ", "2024/03/05"},
        {"", "2024/03/05", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        gCalendar = c.calendar;
        EXPECT_EQ(DBDateSave(c.text), c.saved) << c.calendar << " " << c.text;
    }
}

TEST_F(DateSqlTest, DateAddSep) {
    gDateSep = "/";
    EXPECT_EQ(dateAddSep("240305"), "24/03/05");
    EXPECT_EQ(dateAddSep("20240305"), "2024/03/05");
    EXPECT_EQ(dateAddSep("2024/03/05"), "2024/03/05");
    EXPECT_EQ(dateAddSep("12345"), "");
    gDateSep = "";
    EXPECT_EQ(dateAddSep("20240305"), "20240305");
    EXPECT_EQ(dateAddSep("12345"), "12345");
    EXPECT_EQ(dateAddSep(""), "");
}

TEST_F(DateSqlTest, QuotDateByDialect) {
    EXPECT_EQ(QuotDate(""), "NULL");
    EXPECT_EQ(QuotDate(Variant::Null()), "NULL");
    EXPECT_EQ(QuotDate("2024/3/5"), "2024/03/05 00:00:00");  // empty quote: unquoted
    gDateQuote = "#";
    EXPECT_EQ(QuotDate("2024/3/5"), "#2024/03/05 00:00:00#");
    EXPECT_EQ(QuotDate(kMarch5), "#2024/03/05 14:30:00#");
    EXPECT_EQ(QuotDate(kMarch5, "SQLOLEDB"), "#2024/03/05 14:30:00#");
    EXPECT_EQ(QuotDate(kMarch5, "MSDAORA"),
              "TO_DATE('2024/03/05 14:30:00','YYYY/MM/DD HH24:MI:SS')");
    gDateQuote = "'";
    EXPECT_EQ(QuotDate("2024/03/05 23:59:59"), "'2024/03/05 23:59:59'");
    gDateQuote = "TO_DATE";
    EXPECT_EQ(QuotDate("2024/3/5"), "TO_DATE('2024/03/05 00:00:00','YYYY/MM/DD HH24:MI:SS')");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(DateSqlTest, RocDates) {
    EXPECT_EQ(ROCSDate(kMarch5), "1130305");
    EXPECT_EQ(ROCDate6(Variant(VbDate::fromParts(2005, 1, 9))), "940109");
    EXPECT_EQ(ROCDate8(kMarch5), "113/03/05");
    EXPECT_EQ(ROCDate12(kMarch5), "113年03月05日");
    EXPECT_EQ(ROCDate12(Variant::Null()), "  年  月  日");
    EXPECT_EQ(ROCSDate(), "1130305");  // now
    EXPECT_EQ(ROCDate12(), "113年03月05日");
    EXPECT_EQ(ROCDate8(), "113/03/05");
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(ROCDate8("no date"), "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(ROCDate8)"), std::string::npos);
}

TEST_F(DateSqlTest, QuotStrDoublesApostrophesAndTrims) {
    const struct {
        Variant value;
        const char* literal;
    } cases[] = {{"O'Neil", "'O''Neil'"},   {"  abc  ", "'abc'"},
                 {Variant::Null(), "''"},   {"", "''"},
                 {Variant(12.5), "'12.5'"}, {"a' OR '1'='1", "'a'' OR ''1''=''1'"}};
    for (const auto& c : cases) {
        EXPECT_EQ(QuotStr(c.value), c.literal);
        EXPECT_EQ(QuotStrV(c.value), Variant(c.literal));
    }
}

}  // namespace
}  // namespace tv
