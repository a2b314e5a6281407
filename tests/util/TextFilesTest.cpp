#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "support/TestSupport.h"
#include "util/TextFiles.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class TextFilesTest : public test::RuntimeTest {
  protected:
    std::string path(const char* name) const { return (temp_ / name).string(); }
};

TEST_F(TextFilesTest, WriteLogAppendsStampedLines) {
    setNow(VbDate::fromParts(2024, 3, 1, 8, 15, 2));
    test::writeFile(path("RUN.LOG"), "old line\r\n");
    WriteLog("UPDATE:D:\\POS\\EXE\\REPORT.EXE", path("RUN.LOG"));
    setNow(VbDate::fromParts(2024, 12, 31, 23, 59, 59));
    WriteLog("更新完成", path("RUN.LOG"));
    EXPECT_EQ(test::readFile(path("RUN.LOG")),
              "old line\r\n2024-03-01 08:15:02 => UPDATE:D:\\POS\\EXE\\REPORT.EXE\r\n"
              "2024-12-31 23:59:59 => " +
                  toCp950("更新完成") + "\r\n");

    gLogFile = path("DEFAULT.LOG");
    WriteLog("x");
    EXPECT_EQ(test::readFile(gLogFile), "2024-12-31 23:59:59 => x\r\n");
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(TextFilesTest, WriteLogFailuresAreOnlyLogged) {
    gErrFile = path("REPORT.ERR");
    WriteLog("no log file set");
    WriteLog("x", path("missing/RUN.LOG"));
    EXPECT_TRUE(host_.boxes.empty());
    const std::string errors = fromCp950(test::readFile(gErrFile));
    EXPECT_NE(errors.find("(WriteLog)"), std::string::npos);
    EXPECT_NE(errors.find("(WriteLog)", errors.find("(WriteLog)") + 1), std::string::npos);
}

TEST_F(TextFilesTest, WriteTEXTAppendsCp950Lines) {
    WriteTEXT("門市,001", path("BAK.CSV"));
    WriteTEXT("", path("BAK.CSV"));
    EXPECT_EQ(test::readFile(path("BAK.CSV")), toCp950("門市,001") + "\r\n\r\n");
    WriteTEXT("x", path("missing/BAK.CSV"));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(WriteTEXT)"), std::string::npos);
}

TEST_F(TextFilesTest, ReadLineReadsByteByByte) {
    using std::string_literals::operator""s;
    const struct {
        std::string bytes;
        std::vector<std::string> lines;  // each call's line; the last call gives False
    } cases[] = {
        {"AB\r\nC\0D\rE"s, {"AB", "C D E"}},
        {"\r\nAB\r\n"s, {}},
        {"AB\r\n\r\nCD"s, {"AB"}},
        {"A\r\r\nB\r"s, {"A ", "B "}},
        {"\0\0\r\n"s, {"  "}},
        {""s, {}},
        {toCp950("功能,許\r\n"), {toCp950("功能,許")}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes, std::ios::binary);
        Bytes line = bytesOf("untouched");
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(ReadLine(in, line)) << c.bytes;
            EXPECT_EQ(line, bytesOf(expected));
        }
        EXPECT_FALSE(ReadLine(in, line)) << c.bytes;
    }
    EXPECT_TRUE(host_.boxes.empty());

    std::ifstream closed(path("missing.dat"), std::ios::binary);
    Bytes line;
    EXPECT_FALSE(ReadLine(closed, line));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(ReadLine)"), std::string::npos);
}

TEST_F(TextFilesTest, ReadLineOnAnEmptyLineClearsTheText) {
    std::istringstream in("\r\nAB", std::ios::binary);
    Bytes line = bytesOf("old");
    EXPECT_FALSE(ReadLine(in, line));
    EXPECT_TRUE(line.empty());
    std::istringstream empty("", std::ios::binary);
    line = bytesOf("old");
    EXPECT_FALSE(ReadLine(empty, line));
    EXPECT_EQ(line, bytesOf("old"));
}

TEST_F(TextFilesTest, WriteStrCodeWritesStorageBytes) {
    using std::string_literals::operator""s;
    const std::string big5 = toCp950("許功");
    basBase_WriteStrCode(Variant(bytesOf(big5)), path("REC.DAT"));
    basBase_WriteStrCode(Variant("AB"), path("REC.DAT"));
    EXPECT_EQ(test::readFile(path("REC.DAT")), big5 + "\r\nA\0B\0\r\n"s);
    basBase_WriteStrCode(Variant("x"), path("missing/REC.DAT"));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(basBase_WriteStrCode)"), std::string::npos);
}

TEST_F(TextFilesTest, ClearFileLeavesAnEmptyFile) {
    test::writeFile(path("OLD.TXT"), "content");
    ClearFile(path("OLD.TXT"));
    ClearFile(path("NEW.TXT"));
    ClearFile(path("missing/NEW.TXT"));
    EXPECT_EQ(test::readFile(path("OLD.TXT")), "");
    EXPECT_TRUE(fs::exists(path("NEW.TXT")));
    EXPECT_EQ(fs::file_size(path("NEW.TXT")), 0u);
    EXPECT_FALSE(fs::exists(path("missing")));
    if (::geteuid() != 0) {
        fs::create_directories(path("locked"));
        test::writeFile(path("locked/KEEP.TXT"), "content");
        fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        ClearFile(path("locked/KEEP.TXT"));
        fs::permissions(path("locked"), fs::perms::owner_all);
        EXPECT_EQ(test::readFile(path("locked/KEEP.TXT")), "content");
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST(ByteStrings, FieldsByBytePosition) {
    using std::string_literals::operator""s;
    const Bytes record = bytesOf(toCp950("中　文") + "  ab\0c  "s);
    const struct {
        const char* what;
        std::string got, expected;
    } cases[] = {
        {"Mid of a wide blank", BStrMid(record, 1, 6), "中  文"},
        {"Mid keeps blanks", BStrMid(record, 7, 8), "  ab c  "},
        {"Mid past the end", BStrMid(record, 12, 10), "c  "},
        {"Mid from beyond", BStrMid(record, 40, 2), ""},
        {"Mid from zero", BStrMid(record, 0, 2), ""},
        {"Mid of half a character", BStrMid(record, 1, 3), "中?"},
        {"MidTrim of blanks only", BStrMidTrim(bytesOf(toCp950(" 　 　")), 1, 6), ""},
        {"MidTrim keeps NUL", BStrMidTrim(record, 7, 8), "ab\0c"s},
        {"ToText", BStrToText(record), "中  文  ab c"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

}  // namespace
}  // namespace tv
