#include <gtest/gtest.h>

#include <sstream>
#include <vector>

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

// The stroke table as the stores' documentation prints it, row by row, checked over every
// two-byte code that is a CP950 character.
TEST_F(TextConvTest, StrokesMatchTheDocumentedTableForEveryCode) {
    const struct {
        int strokes;
        const char* codes;
    } rows[] = {
        {1, "A440-A441"},
        {2, "A442-A453, C940-C944"},
        {3, "A454-A47E, C945-C94C"},
        {4, "A4A1-A4FD, C94D-C962"},
        {5, "A4FE-A5DF, C963-C9AA"},
        {6, "A5E0-A6E9, C9AB-CA59"},
        {7, "A6EA-A8C2, CA5A-CBB0"},
        {8, "A260, A8C3-AB44, CBB1-CDDC"},
        {9, "A259, AB45-ADBB, CDDD-D0C7, F9DA"},
        {10, "A25A, ADBC-B0AD, D0C8-D44A"},
        {11, "A25B-A25C, B0AE-B3C2, D44B-D850"},
        {12, "B3C3-B6C2, D851-DCB0, F9DB"},
        {13, "A25D, A25F, B6C3-B9AB, C6A1, DCB1-E0EF, F9D6, F9D8"},
        {14, "B9AC-BBF4, E0F0-E4E5, F9DC"},
        {15, "A261, BBF5-BEA6, E4E6-E8F3"},
        {16, "A25E, BEA7-C074, E8F4-ECB8, F9D7, F9D9"},
        {17, "C075-C24E, ECB9-EFB6"},
        {18, "C24F-C35E, EFB7-F1EA"},
        {19, "C35F-C454, F1EB-F3FC"},
        {20, "C455-C4D6, F3FD-F5BF"},
        {21, "C4D7-C56A, F5C0-F6D5"},
        {22, "C56B-C5C7, F6D6-F7CF"},
        {23, "C5C8-C5F0, F7D0-F8A4"},
        {24, "C5F1-C654, F8A5-F8ED"},
        {25, "C655-C664, F8EE-F96A"},
        {26, "C665-C66B, F96B-F9A1"},
        {27, "C66C-C675, F9A2-F9B9"},
        {28, "C676-C678, F9BA-F9C5"},
        {29, "C679-C67C, F9C7-F9CB"},
        {30, "C67D, F9CC-F9CF"},
        {31, "F9D0"},
        {32, "C67E, F9D1"},
        {33, "F9C6, F9D2"},
        {35, "F9D3"},
        {36, "F9D4"},
        {48, "F9D5"},
    };
    std::vector<int> expected(0x10000, 0);
    for (const auto& row : rows) {
        std::istringstream ranges(row.codes);
        std::string range;
        while (std::getline(ranges, range, ',')) {
            const unsigned first = std::stoul(range, nullptr, 16);
            const size_t dash = range.find('-');
            const unsigned last =
                dash == std::string::npos ? first : std::stoul(range.substr(dash + 1), nullptr, 16);
            for (unsigned code = first; code <= last; ++code) {
                ASSERT_EQ(expected[code], 0) << std::hex << code << " stands in two rows";
                expected[code] = row.strokes;
            }
        }
    }
    size_t characters = 0;
    for (unsigned code = 0x8140; code <= 0xFEFE; ++code) {
        const std::string big5{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const std::string text = fromCp950(big5);
        if (charLength(text) != 1 || toCp950(text) != big5) continue;
        ++characters;
        EXPECT_EQ(GetStrokes(text + "x"), expected[code]) << std::hex << code;
    }
    EXPECT_GT(characters, 13000u);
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
