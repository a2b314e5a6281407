#include <gtest/gtest.h>

#include "runtime/Cp950.h"
#include "support/TestSupport.h"
#include "util/TextConv.h"

namespace tv {
namespace {

using TextConvTest = test::RuntimeTest;

TEST_F(TextConvTest, QuotStrRTrimsTheRightOnly) {
    EXPECT_EQ(QuotStrR("  O'Brien  ").text(), "'  O''Brien'");
    EXPECT_EQ(QuotStrR("''").text(), "''''''");
    EXPECT_EQ(QuotStrR(Variant::Null()).text(), "''");
    EXPECT_EQ(QuotStrR(12.5).text(), "'12.5'");
}

TEST_F(TextConvTest, StripQuotesTestsBothEndsApart) {
    const struct {
        Variant value, result;
    } cases[] = {
        {"'abc'", "abc"}, {"\"abc\"", "abc"}, {"'abc\"", "abc"},
        {"'abc", "abc"},  {"abc'", "abc"},    {"'a'", "a"},
        {"''", "''"},     {"'", "'"},         {"a", "a"},
        {"", ""},         {"'門市'", "門市"}, {Variant::Null(), Variant::Null()},
        {42, "42"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripQuotes(c.value), c.result) << c.value.text();
}

TEST_F(TextConvTest, PaddingCountsCp950Bytes) {
    const struct {
        std::string got, expected;
    } cases[] = {
        {StrPadR("門市A", 6), "門市A "},
        {StrPadL("門市A", 6), " 門市A"},
        {StrZeroL(42, 5), "00042"},
        {StrZeroL("門", 4), "00門"},
        {StrPadR("abcdef", 3), "abc"},
        {StrPadL("abcdef", 3), "abc"},
        {StrPadR("", 2), "  "},
        {StrPadR("門市", 0), ""},
        // A cut through a character leaves its half to the conversion; the width stays.
        {StrPadR("門市", 3), "門?"},
        {StrPadR(Variant::Null(), 3), "   "},
        {StrZeroL(Variant::Null(), 3), "000"},
        {StrPadR("x", "4"), "x   "},
        {StrPadR("x", -1), ""},
        {StrPadR("x", "wide"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(cp950Length(StrPadR("門市A", 6)), 6u);
}

TEST_F(TextConvTest, StrokesFollowTheBig5Order) {
    const struct {
        uint16_t code;
        int strokes;
    } cases[] = {
        {0xA440, 1},  {0xA441, 1},  {0xA442, 2},  {0xA453, 2},  {0xA454, 3},  {0xA47E, 3},
        {0xA4A1, 4},  {0xA4FE, 5},  {0xA5E0, 6},  {0xA8C3, 8},  {0xB3C3, 12}, {0xC67E, 32},
        {0xC67D, 30}, {0xC940, 2},  {0xC944, 2},  {0xC945, 3},  {0xF9D5, 48}, {0xF9D4, 36},
        {0xF9C6, 33}, {0xF9C5, 28}, {0xF9C7, 29}, {0xF9D6, 13}, {0xF9D7, 16}, {0xF9DC, 14},
        {0xA259, 9},  {0xA25E, 16}, {0xA260, 8},  {0xA261, 15}, {0xA3BF, 0},  {0xA140, 0},
    };
    for (const auto& c : cases) {
        const std::string big5{static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)};
        const std::string text = fromCp950(big5) + "x";
        ASSERT_EQ(toCp950(text), big5 + "x") << std::hex << c.code;
        EXPECT_EQ(GetStrokes(text), c.strokes) << std::hex << c.code;
    }
    EXPECT_EQ(GetStrokes(""), 0);
    EXPECT_EQ(GetStrokes("A一"), 0);
    EXPECT_EQ(GetStrokes("😀"), 0);
}

TEST_F(TextConvTest, MinguoDates) {
    const struct {
        const char *text, *date;
    } cases[] = {
        {"93/02/29", "2004/02/29"},
        {"92/02/29", ""},
        {"93/2/29", ""},
        {"93-12-01", "2004/12/01"},
        {"00/01/01", "1911/01/01"},
        {"9a/01/01", ""},
        {"113/01/01", ""},
        {"", ""},
        {" 93/2/29", ""},  // "1920//2/29"
        {"93//2/29", ""},  // "2004//2/29"
        {".5/03/05", ""},  // "1911.5/03/05"
        {"93/02/290", ""},
        {"9302/29 ", ""},
        {"93年02月29", "2004/02/29"},
    };
    for (const auto& c : cases) EXPECT_EQ(ROCToDate(c.text), c.date) << c.text;
    EXPECT_EQ(ROCToDate(Variant::Null()), "");
}

TEST_F(TextConvTest, VxCkNumChecksPositionsAgainstTheFormat) {
    const struct {
        const char *entry, *format;
        int result;
        const char* formatted;
    } cases[] = {
        {"1234", "#,##0", 0, "1,234"},
        {"12345", "#,##0", 1, "12,345"},
        {"1.5", "#,##0", 1, "2"},
        {"-1234", "#,##0", 1, "-1,234"},
        {"-123", "#,##0", 0, "-123"},
        {"1,234", "#,##0", 1, ""},
        {"", "#,##0", 0, "0"},
        {"  12  ", "#,##0", 0, "12"},
        {"-", "#,##0", 0, "0"},
        {"12-", "#,##0", 1, ""},
        {"1 2", "#,##0", 1, ""},
        {"12.34", "#,##0.00", 0, "12.34"},
        {"12.125", "#,##0.00", 1, "12.13"},
        {"5", "", 1, ""},
        {"1.2.3", "#,##0.00", 1, ""},
        {"+7", "#0", 0, "7"},
    };
    for (const auto& c : cases) {
        std::string formatted = "stale";
        EXPECT_EQ(VxCkNum(c.entry, c.format, formatted), c.result) << c.entry << " " << c.format;
        EXPECT_EQ(formatted, c.formatted) << c.entry << " " << c.format;
    }
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace tv
