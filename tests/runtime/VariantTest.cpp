#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Variant.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class VariantTest : public test::RuntimeTest {};

TEST_F(VariantTest, TextFormsAreVbs) {
    const struct {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(3.0), "3"},
        {Variant(2.5), "2.5"},
        {Variant(0.0), "0"},
        {Variant(1.0 / 3), "0.333333333333333"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(1e15), "1E+15"},
        {Variant(1234567890123456.0), "1.23456789012346E+15"},
        {Variant(0.00001), "1E-05"},
        {Variant(-7.25), "-7.25"},
        {Variant(int64_t{42}), "42"},
        {Variant(Currency::fromDouble(12.5)), "12.5"},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(VbDate::fromParts(2005, 1, 31)), "2005/1/31"},
        {Variant(VbDate::fromParts(2005, 1, 31, 13, 5, 0)), "2005/1/31 13:05:00"},
        {Variant(VbDate::fromParts(1899, 12, 30, 13, 5, 0)), "13:05:00"},
        {Variant(VbDate(0)), "1899/12/30"},
        {Variant(), ""},
        {Variant("abc"), "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.str(), c.text) << c.text;
}

TEST_F(VariantTest, NullConcatenatesAsEmptyButCStrRaises94) {
    EXPECT_EQ(Variant::Null().text(), "");
    try {
        (void)Variant::Null().str();
        FAIL() << "CStr(Null) must raise";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 94);
    }
}

TEST_F(VariantTest, ConversionsRaiseVbErrors) {
    const struct {
        Variant value;
        int number;
    } cases[] = {{Variant("abc"), 13}, {Variant::Null(), 94}, {Variant("2024/3/5"), 13}};
    for (const auto& c : cases) {
        try {
            (void)c.value.toDouble();
            ADD_FAILURE() << c.value.text();
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), c.number) << c.value.text();
        }
    }
    EXPECT_EQ(Variant(" 1,234.5 ").toDouble(), 1234.5);
    EXPECT_EQ(Variant("2.5").toLong(), 2);  // banker's rounding
    EXPECT_EQ(Variant(3.5).toLong(), 4);
    EXPECT_EQ(Variant("-1").toBool(), true);
    EXPECT_EQ(Variant("false").toBool(), false);
    EXPECT_EQ(Variant("2024/3/5").toDate(), VbDate::fromParts(2024, 3, 5));
    EXPECT_TRUE(Variant("12").isNumeric());
    EXPECT_FALSE(Variant("12abc").isNumeric());
}

TEST_F(VariantTest, ValReadsTheLeadingNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" 1615 198th Street N.E.", 1615198},
        {" 2 45 7", 2457},
        {"24 and 57", 24},
        {"&HFFFF", -1},
        {"&H10", 16},
        {"&O17", 15},
        {"", 0},
        {"abc", 0},
        {"-3.5kg", -3.5},
        {"1e3", 1000},
        {"12.5.6", 12.5},
        {"0050", 50},
    };
    for (const auto& c : cases) EXPECT_EQ(Val(c.text), c.value) << c.text;
}

TEST_F(VariantTest, ReadsDatesLikeCDate) {
    const struct {
        const char* text;
        std::optional<VbDate> date;
    } cases[] = {
        {"2024/3/5", VbDate::fromParts(2024, 3, 5)},
        {"2024/03/05 00:00:00", VbDate::fromParts(2024, 3, 5)},
        {"2024-03-05", VbDate::fromParts(2024, 3, 5)},
        {"24/03/05", VbDate::fromParts(2024, 3, 5)},
        {"2024/03/05 13:05:07", VbDate::fromParts(2024, 3, 5, 13, 5, 7)},
        {"13:05", VbDate::fromParts(1899, 12, 30, 13, 5)},
        {"1:05 PM", VbDate::fromParts(1899, 12, 30, 13, 5)},
        {"99/12/31", VbDate::fromParts(1999, 12, 31)},
        {"29/1/1", VbDate::fromParts(2029, 1, 1)},
        {"3/5/2024", VbDate::fromParts(2024, 3, 5)},
        {"13/5/2024", VbDate::fromParts(2024, 5, 13)},
        {"2024/02/30", std::nullopt},
        {"2024/02/29", VbDate::fromParts(2024, 2, 29)},
        {"2023/02/29", std::nullopt},
        {"202024/03/05", std::nullopt},
        {"20", std::nullopt},
        {"2024", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"25:00", std::nullopt},
        {"2024/3/5x", std::nullopt},
        {" 2024/3/5 ", VbDate::fromParts(2024, 3, 5)},
        {"2024 3 5", VbDate::fromParts(2024, 3, 5)},
        {"2024 / 3 / 5", VbDate::fromParts(2024, 3, 5)},
        {"2024/3", VbDate::fromParts(2024, 3, 1)},
        // Separators at either end, in runs or more than two, and digits alone are no date.
        {"2024//3/5", std::nullopt},
        {"2024/ /3/5", std::nullopt},
        {"/2024/3/5", std::nullopt},
        {"2024/3/5/", std::nullopt},
        {"2024/3/5/ 13:05", std::nullopt},
        {"2024--3-5", std::nullopt},
        {"1920//2/29", std::nullopt},
        {"2005/3//15", std::nullopt},
        {"1911.5/03/05", std::nullopt},
        {"2024/3/5/6", std::nullopt},
        {"20240302", std::nullopt},
        {"45356", std::nullopt},
        {"2024/13/45", std::nullopt},
        {"99/1/1 PM", std::nullopt},
        // Years outside 100–9999.
        {"0099/1/1", std::nullopt},
        {"10000/1/1", std::nullopt},
        {"100/1/1", VbDate::fromParts(100, 1, 1)},
        {"9999/12/31 23:59:59", VbDate::fromParts(9999, 12, 31, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDate(c.text), c.date) << c.text;
        EXPECT_EQ(IsDate(Variant(c.text)), c.date.has_value()) << c.text;
    }
    EXPECT_EQ(parseDate("3/5/2024", DateOrder::MDY), VbDate::fromParts(2024, 3, 5));
    EXPECT_EQ(parseDate("13/5/2024", DateOrder::MDY), VbDate::fromParts(2024, 5, 13));
    EXPECT_TRUE(IsDate(Variant(VbDate::fromParts(2024, 3, 5))));
    EXPECT_FALSE(IsDate(Variant(45000.0)));
    EXPECT_FALSE(IsDate(Variant::Null()));
}

TEST_F(VariantTest, CDateRefusesWhatIsNoDate) {
    const struct {
        Variant value;
        int number;
    } cases[] = {
        {Variant("20240302"), 13},  {Variant("45356"), 13},     {Variant("2024/13/45"), 13},
        {Variant("/2024/3/5"), 13}, {Variant(3000000.0), 6},    {Variant(1e20), 6},
        {Variant(-657435.0), 6},    {Variant(std::nan("")), 6}, {Variant(int64_t{2958466}), 6},
        {Variant::Null(), 94},      {Variant(Bytes{0x31}), 13},
    };
    for (const auto& c : cases) {
        try {
            (void)c.value.toDate();
            ADD_FAILURE() << c.value.text();
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), c.number) << c.value.text();
        }
    }
    EXPECT_EQ(Variant(45356.5).toDate(), VbDate::fromParts(2024, 3, 5, 12));
    EXPECT_EQ(Variant(2958465.99).toDate().year(), 9999);
    EXPECT_EQ(Variant(-657434.0).toDate(), VbDate::fromParts(100, 1, 1));
}

}  // namespace
}  // namespace tv
