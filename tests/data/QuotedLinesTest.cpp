#include "data/QuotedLines.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using Lines = std::vector<std::vector<std::string>>;

Lines readAll(std::string_view text) {
    QuotedLines reader(text);
    Lines lines;
    for (std::vector<std::string_view> values; reader.next(values);)
        lines.emplace_back(values.begin(), values.end());
    return lines;
}

TEST(QuotedLinesTest, SplitsOnlyOutsideQuotesAndJoinsOpenLines) {
    const struct {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"empty file", "", {}},
        {"plain values", "a,'b',3\r\n", {{"a", "'b'", "3"}}},
        {"no line end at the end", "1,2", {{"1", "2"}}},
        {"LF alone ends a line", "1\n2\n", {{"1"}, {"2"}}},
        {"empty values", ",,\r\n", {{"", "", ""}}},
        {"empty line", "\r\n1\r\n", {{""}, {"1"}}},
        {"comma in quotes", "'a,b',1\r\n", {{"'a,b'", "1"}}},
        {"doubled apostrophe", "'O''Neil','x'\r\n", {{"'O''Neil'", "'x'"}}},
        {"doubled apostrophe before a comma", "'a'',b',c\r\n", {{"'a'',b'", "c"}}},
        {"CR LF in quotes", "'one\r\ntwo',2\r\n3\r\n", {{"'one\r\ntwo'", "2"}, {"3"}}},
        {"LF in quotes", "'one\ntwo'\r\n", {{"'one\ntwo'"}}},
        {"lone CR stays in the value", "a\rb\r\n", {{"a\rb"}}},
        {"double quotes are no quotes", "\"a,b\"\r\n", {{"\"a", "b\""}}},
        {"dates",
         "#2005/01/31#,'2005/01/31 13:05:00',NULL\r\n",
         {{"#2005/01/31#", "'2005/01/31 13:05:00'", "NULL"}}},
        {"Chinese text", "'牛肉麵,大',1\r\n", {{"'牛肉麵,大'", "1"}}},
        {"quote left open to the end", "'abc\r\n", {{"'abc\r\n"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.text), c.lines) << c.name;
}

}  // namespace
}  // namespace tv
