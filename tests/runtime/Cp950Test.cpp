#include <gtest/gtest.h>

#include "runtime/Cp950.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

TEST(Cp950Test, RoundTripsChineseText) {
    const std::string text = "資料庫檢查程式 Lumora_01";
    const std::string bytes = toCp950(text);
    EXPECT_EQ(bytes.substr(0, 4), "\xB8\xEA\xAE\xC6");
    EXPECT_EQ(bytes.size(), 7 * 2 + 1 + 9u);
    EXPECT_EQ(fromCp950(bytes), text);
}

TEST(Cp950Test, UnrepresentableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(toCp950("a😀b"), "a?b");
    EXPECT_EQ(toCp950("한"), "?");
    EXPECT_EQ(fromCp950("a\xFF"
                        "b"),
              "a?b");
}

TEST(Cp950Test, ByteLengthsAndCuts) {
    const struct {
        const char* text;
        size_t bytes;
        size_t chars;
    } cases[] = {{"", 0, 0}, {"abc", 3, 3}, {"套餐", 4, 2}, {"A1套餐x", 7, 5}, {"😀", 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(cp950Length(c.text), c.bytes) << c.text;
        EXPECT_EQ(charLength(c.text), c.chars) << c.text;
    }
    EXPECT_EQ(cp950Left("A套餐", 2), "A");  // never half a character
    EXPECT_EQ(cp950Left("A套餐", 3), "A套");
    EXPECT_EQ(cp950Left("abc", 10), "abc");
}

TEST(Cp950Test, VbStringFunctionsCountCharacters) {
    EXPECT_EQ(Mid("仙草凍甜點", 2, 2), "草凍");
    EXPECT_EQ(Left("仙草凍", 1), "仙");
    EXPECT_EQ(Right("仙草凍", 2), "草凍");
    EXPECT_EQ(Right("ab", 5), "ab");
    EXPECT_EQ(InStr("仙草凍/甜", "/"), 4u);
    EXPECT_EQ(InStr("abc", ""), 1u);
    EXPECT_EQ(InStr("", ""), 0u);
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(Replace("O'Neil's", "'", "''"), "O''Neil''s");
}

// Only ASCII letters fold, whatever the process locale; Chinese and accented bytes stay.
TEST(Cp950Test, CaseFoldsAsciiLettersOnly) {
    EXPECT_EQ(UCase("order 仙草 é z"), "ORDER 仙草 é Z");
    EXPECT_TRUE(equalsNoCase("FileDate", "FILEDATE"));
    EXPECT_TRUE(equalsNoCase("仙草a", "仙草A"));
    EXPECT_FALSE(equalsNoCase("é", "É"));
    EXPECT_FALSE(equalsNoCase("yyyy", "yyy"));
    EXPECT_FALSE(equalsNoCase("[a]", "{A}"));
}

}  // namespace
}  // namespace tv
