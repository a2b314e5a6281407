#include <gtest/gtest.h>

#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/VbDate.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class VbDateTest : public test::RuntimeTest {};

TEST_F(VbDateTest, SerialCountsDaysFrom1899_12_30) {
    EXPECT_EQ(VbDate::fromParts(1899, 12, 30).serial(), 0);
    EXPECT_EQ(VbDate::fromParts(1900, 1, 1).serial(), 2);
    EXPECT_EQ(VbDate::fromParts(2024, 3, 5).serial(), 45356);
    EXPECT_EQ(VbDate::fromParts(2024, 3, 5, 12).serial(), 45356.5);
    const VbDate d(45356.75);
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 3);
    EXPECT_EQ(d.day(), 5);
    EXPECT_EQ(d.hour(), 18);
    EXPECT_EQ(VbDate(-1.5).day(), 29);
    EXPECT_EQ(VbDate(-1.5).hour(), 12);
}

// A date value outside the years 100–9999 is no date: asking its parts is Overflow, and the
// routines that turn dates into texts report it instead of printing garbage (found by fuzzing).
TEST_F(VbDateTest, ADateOutsideTheRunTimesYearsHasNoParts) {
    for (const double serial : {-1.79769e308, -657435.5, 2958466.0, 1e20}) {
        SCOPED_TRACE(serial);
        try {
            (void)VbDate(serial).year();
            ADD_FAILURE() << "no error";
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), 6);
        }
        host_.boxes.clear();
        EXPECT_EQ(ROCDate6(Variant(VbDate(serial))), "");
        EXPECT_EQ(host_.boxes.size(), 1u);
    }
    EXPECT_EQ(VbDate(-657434).year(), 100);
    EXPECT_EQ(VbDate(2958465.9999).year(), 9999);
}

TEST_F(VbDateTest, CalendarArithmeticAtMonthAndYearEnds) {
    const struct {
        VbDate from;
        int months;
        VbDate expected;
    } monthCases[] = {
        {VbDate::fromParts(2024, 1, 31), 1, VbDate::fromParts(2024, 2, 29)},
        {VbDate::fromParts(2023, 1, 31), 1, VbDate::fromParts(2023, 2, 28)},
        {VbDate::fromParts(2024, 12, 15), 1, VbDate::fromParts(2025, 1, 15)},
        {VbDate::fromParts(2024, 3, 31), -1, VbDate::fromParts(2024, 2, 29)},
        {VbDate::fromParts(2024, 1, 15), -13, VbDate::fromParts(2022, 12, 15)},
        {VbDate::fromParts(2024, 5, 31, 8, 30), 1, VbDate::fromParts(2024, 6, 30, 8, 30)},
    };
    for (const auto& c : monthCases) EXPECT_EQ(c.from.addMonths(c.months), c.expected);

    EXPECT_EQ(VbDate::fromParts(2024, 12, 31).addDays(1), VbDate::fromParts(2025, 1, 1));
    EXPECT_EQ(VbDate::fromParts(2024, 3, 1).addDays(-1), VbDate::fromParts(2024, 2, 29));
    EXPECT_EQ(VbDate::fromParts(2024, 13, 1), VbDate::fromParts(2025, 1, 1));
    EXPECT_EQ(VbDate::fromParts(2024, 3, 0), VbDate::fromParts(2024, 2, 29));
    EXPECT_EQ(VbDate::fromParts(1990 - 10, 8 - 2, 1 - 1), VbDate::fromParts(1980, 5, 31));
}

TEST_F(VbDateTest, WeekdayStartsOnSunday) {
    EXPECT_EQ(VbDate::fromParts(2024, 3, 3).weekday(), 0);  // Sunday
    EXPECT_EQ(VbDate::fromParts(2024, 3, 5).weekday(), 2);
    EXPECT_EQ(VbDate::fromParts(2024, 3, 9).weekday(), 6);
    EXPECT_EQ(VbDate::fromParts(1899, 12, 30).weekday(), 6);
    EXPECT_EQ(VbDate::fromParts(1899, 12, 24).weekday(), 0);
}

TEST_F(VbDateTest, FormatsDatePatterns) {
    const VbDate d = VbDate::fromParts(2024, 3, 5, 14, 7, 9);
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"YYYY/MM/DD", "2024/03/05"},
        {"yyyy/mm/dd hh:mm:ss", "2024/03/05 14:07:09"},
        {"YYYY/MM/DD hh:mm:ss", "2024/03/05 14:07:09"},
        {"YYMMDD", "240305"},
        {"YYYY/MM", "2024/03"},
        {"MMDD", "0305"},
        {"MM月DD日", "03月05日"},
        {"hh:nn", "14:07"},
        {"H:m:s", "14:7:9"},
        {"yyyy/M/d", "2024/3/5"},
        {"**記錄時間 - YY/MM/DD, HH:MM:SS ", "**記錄時間 - 24/03/05, 14:07:09 "},
        {"\\Y\"mm\"YYYY", "Ymm2024"},
        {"", "2024/3/5 14:07:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDate(d, c.pattern), c.text) << c.pattern;
}

TEST_F(VbDateTest, SeparatorsComeFromTheRegionalSettings) {
    regional().dateSep = "-";
    regional().timeSep = ".";
    EXPECT_EQ(FormatDate(VbDate::fromParts(2024, 3, 5, 1, 2, 3), "YYYY/MM/DD hh:mm:ss"),
              "2024-03-05 01.02.03");
}

TEST_F(VbDateTest, FormatsNumbers) {
    const struct {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {5459.4, "##,##0.00", "5,459.40"},
        {7, "0000", "0007"},
        {7, "-000", "-007"},
        {2.5, "0", "3"},
        {113, "00", "113"},
        {5, "00", "05"},
        {0.5, "#.00", ".50"},
        {1234567, "#,##0", "1,234,567"},
        {-3.14159, "0.00", "-3.14"},
        {0.256, "0%", "26%"},
        {12.5, "#.##", "12.5"},
        {23, "", "23"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text) << c.pattern;
    EXPECT_EQ(Format(Variant("2024/3/5"), "YYYY/MM/DD"), "2024/03/05");
    EXPECT_EQ(Format(Variant::Null(), "0"), "");
    EXPECT_EQ(Format(Variant("12"), "000"), "012");
}

}  // namespace
}  // namespace tv
