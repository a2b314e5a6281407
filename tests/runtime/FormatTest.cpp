#include <gtest/gtest.h>

#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"
#include "util/TextConv.h"

namespace tv {
namespace {

class FormatTest : public test::RuntimeTest {};

// A Tuesday afternoon, day 65 of a leap year, in week 10 (weeks from Sunday, 1 January in week 1).
const VbDate kAfternoon = VbDate::fromParts(2024, 3, 5, 14, 7, 9);

struct Case {
    Variant value;
    const char* pattern;
    const char* text;
};

void expectFormats(const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.pattern), c.text) << c.pattern << " of " << c.value.text();
}

TEST_F(FormatTest, NamedFormats) {
    const Variant afternoon(kAfternoon);
    const Variant morning(VbDate::fromParts(2024, 12, 25, 9, 5, 0));
    expectFormats({
        {afternoon, "General Date", "2024/3/5 14:07:09"},
        {afternoon, "Long Date", "2024年3月5日"},
        {afternoon, "Medium Date", "24-三月-05"},
        {afternoon, "Short Date", "2024/3/5"},
        {afternoon, "short date", "2024/3/5"},
        {afternoon, "Long Time", "14:07:09"},
        {afternoon, "Medium Time", "下午 02:07"},
        {morning, "Medium Time", "上午 09:05"},
        {afternoon, "Short Time", "14:07"},
        {morning, "Short Time", "09:05"},
        {Variant(45356.0), "Short Date", "2024/3/5"},
        {Variant("2024/3/5 8:00"), "Long Date", "2024年3月5日"},
        {Variant("not a date"), "Short Date", "not a date"},
        {Variant(1234.5), "General Number", "1234.5"},
        {Variant(1e20), "General Number", "1E+20"},
        {Variant(1234.5), "Currency", "NT$1,234.50"},
        {Variant(-1234.5), "Currency", "-NT$1,234.50"},
        {Variant("0"), "Currency", "NT$0.00"},
        {Variant(1234.567), "Fixed", "1234.57"},
        {Variant(0.5), "Fixed", "0.50"},
        {Variant(-1234.5), "Standard", "-1,234.50"},
        {Variant(0.256), "Percent", "25.60%"},
        {Variant(1234.5), "Scientific", "1.23E+03"},
        {Variant(0.000123), "Scientific", "1.23E-04"},
        {Variant(9.999), "Scientific", "1.00E+01"},
        {Variant(-5.0), "Scientific", "-5.00E+00"},
        {Variant(0.0), "Scientific", "0.00E+00"},
        {afternoon, "Fixed", "45356.59"},
        {Variant(0.0), "Yes/No", "No"},
        {Variant(5.0), "Yes/No", "Yes"},
        {Variant(true), "True/False", "True"},
        {Variant(int64_t{0}), "True/False", "False"},
        {Variant("-1"), "On/Off", "On"},
        {Variant(0.0), "On/Off", "Off"},
        {Variant("abc"), "Yes/No", "abc"},
        {Variant("abc"), "Fixed", "abc"},
    });
    EXPECT_TRUE(isNamedFormat("CURRENCY"));
    EXPECT_FALSE(isNamedFormat("Currencies"));
}

TEST_F(FormatTest, DateTokens) {
    const Variant afternoon(kAfternoon);
    const Variant midnight(VbDate::fromParts(2024, 3, 5, 0, 30, 0));
    const Variant noon(VbDate::fromParts(2024, 3, 5, 12, 0, 0));
    expectFormats({
        {afternoon, "mmm", "三月"},
        {afternoon, "mmmm", "三月"},
        {afternoon, "ddd", "週二"},
        {afternoon, "dddd", "星期二"},
        {afternoon, "ddddd", "2024/3/5"},
        {afternoon, "dddddd", "2024年3月5日"},
        {afternoon, "hh:nn AM/PM", "02:07 PM"},
        {afternoon, "h:nn am/pm", "2:07 pm"},
        {afternoon, "h A/P", "2 P"},
        {afternoon, "h a/p", "2 p"},
        {afternoon, "AMPM h:nn", "下午 2:07"},
        {afternoon, "hh:nn", "14:07"},
        {midnight, "h:nn AM/PM", "12:30 AM"},
        {noon, "h:nn AM/PM", "12:00 PM"},
        {afternoon, "w", "3"},
        {afternoon, "ww", "10"},
        {Variant(VbDate::fromParts(2024, 1, 7)), "ww", "2"},
        {afternoon, "q", "1"},
        {Variant(VbDate::fromParts(2024, 12, 31)), "q y", "4 366"},
        {afternoon, "y", "65"},
        {afternoon, "ttttt", "14:07:09"},
        {afternoon, "c", "2024/3/5 14:07:09"},
        {afternoon, "m/d/yy", "3/5/24"},
        {afternoon, "mm:ss", "07:09"},
        {afternoon, "hh mm", "14 07"},
        {afternoon, "yyyy年m月", "2024年3月"},
        {afternoon, "\"ddd\" ddd", "ddd 週二"},
    });
}

TEST_F(FormatTest, RegionalSettingsChangeNamesAndSymbols) {
    Regional& reg = regional();
    reg.amText = "AM";
    reg.pmText = "PM";
    reg.currencySymbol = "$";
    reg.dayNames[2] = "Tuesday";
    reg.monthNames[2] = "March";
    expectFormats({
        {Variant(kAfternoon), "dddd, mmmm d AMPM", "Tuesday, March 5 PM"},
        {Variant(kAfternoon), "Short Time", "14:07"},
        {Variant(-3.0), "Currency", "-$3.00"},
    });
}

// The run time keeps 15 significant digits of a double and rounds that decimal value.
TEST_F(FormatTest, NumbersShowFifteenSignificantDigits) {
    const struct {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {99999999999999999999.0, "#,##0", "100,000,000,000,000,000,000"},
        {123456789012345678.0, "0", "123456789012346000"},
        {1.005, "0.00", "1.01"},
        {2.675, "0.00", "2.68"},
        {0.125, "0.00", "0.13"},
        {-0.125, "0.00", "-0.13"},
        {1e-20, "0.00", "0.00"},
        {0.5, "0", "1"},
        {0.05, "0.0", "0.1"},
        {999.995, "#,##0.00", "1,000.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text) << c.value;
    EXPECT_EQ(FormatNumber(1e300, "0"), "1" + std::string(300, '0'));
    std::string formatted;
    EXPECT_EQ(VxCkNum("99999999999999999999", "#,##0", formatted), 1);
    EXPECT_EQ(formatted, "100,000,000,000,000,000,000");
}

// A date serial outside the years 100–9999 is no date: taking it as one raises 6.
TEST_F(FormatTest, DatesOutOfRangeRaiseOverflow) {
    const Case refused[] = {
        {Variant(1e20), "yyyy/mm/dd hh:nn", ""}, {Variant(3000000.0), "yyyy/mm/dd", ""},
        {Variant("3000000"), "yyyy/mm/dd", ""},  {Variant(-657435.0), "yyyy", ""},
        {Variant(1e20), "Short Date", ""},       {Variant(VbDate(1e20)), "General Date", ""},
    };
    for (const auto& c : refused) {
        try {
            (void)Format(c.value, c.pattern);
            ADD_FAILURE() << c.pattern << " of " << c.value.text();
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), 6) << c.pattern;
        }
    }
    expectFormats({
        {Variant(2958465.0), "yyyy/mm/dd", "9999/12/31"},
        {Variant(-657434.0), "yyyy/mm/dd", "0100/01/01"},
        {Variant(3000000.0), "#,##0", "3,000,000"},
    });
    std::string formatted = "stale";
    EXPECT_EQ(VxCkNum("3000000", "yyyy/mm/dd", formatted), 1);
    EXPECT_EQ(formatted, "");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(VxCkNum)"), std::string::npos);
}

}  // namespace
}  // namespace tv
