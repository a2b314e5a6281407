#include <gtest/gtest.h>

#include "runtime/Cp950.h"
#include "support/TestSupport.h"
#include "util/Ini.h"
#include "util/IniText.h"
#include "util/PathMap.h"

namespace tv {
namespace {

class IniTest : public test::RuntimeTest {
  protected:
    IniTest() { setDriveFolder('C', temp_.path()); }
    ~IniTest() override { clearDriveFolders(); }

    std::string file() const { return (temp_ / "VXPARAM.INI").string(); }
    void writeIni(const std::string& utf8) const { test::writeFile(file(), toCp950(utf8)); }
    std::string bytes() const { return test::readFile(file()); }
};

TEST_F(IniTest, ReadsLikeTheProfileRoutines) {
    writeIni(
        "; settings of the store\r\n"
        "[Param]\r\n"
        "  CustName =  Lumora Foods \t\r\n"
        "calendar=\r\n"
        "Dup=first\r\n"
        "Dup=second\r\n"
        "Quoted=\"  padded  \"\r\n"
        "NoEquals\r\n"
        "[PARAM]\r\n"
        "Other=only in the second section\n"
        "[設定]\n"
        "名稱=門市\n"
        "乙=lower trail\n"
        "兀=upper trail\n");
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"PARAM", "CUSTNAME", "Lumora Foods"},
        {"param", "Calendar", ""},
        {"PARAM", "Dup", "first"},
        {"PARAM", "Quoted", "  padded  "},
        {"PARAM", "NoEquals", ""},
        {"PARAM", "Missing", ""},
        {"PARAM", "Other", ""},
        {"Missing", "CustName", ""},
        // 設 ends in the byte of "]", 乙 and 兀 differ only in a trail byte "A" / "a".
        {"設定", "名稱", "門市"},
        {"設定", "乙", "lower trail"},
        {"設定", "兀", "upper trail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadINI(file(), c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(ReadINI("C:\\vxparam.ini", "PARAM", "CustName"), "Lumora Foods");
}

TEST_F(IniTest, CutsValuesAt127Bytes) {
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i) sixtyFour += "門";
    std::string sixtyThree;
    for (int i = 0; i < 63; ++i) sixtyThree += "門";
    writeIni("[PARAM]\r\nAscii=" + std::string(130, 'x') + "\r\nChinese=" + sixtyFour +
             "\r\nMixed=a" + sixtyThree + "\r\n");
    EXPECT_EQ(ReadINI(file(), "PARAM", "Ascii"), std::string(127, 'x'));
    EXPECT_EQ(ReadINI(file(), "PARAM", "Chinese"), sixtyThree);
    EXPECT_EQ(ReadINI(file(), "PARAM", "Mixed"), "a" + sixtyThree);
}

TEST_F(IniTest, MissingFilesAndFoldersReadEmpty) {
    EXPECT_EQ(ReadINI(file(), "PARAM", "CustName"), "");
    EXPECT_EQ(ReadINI(temp_.path().string(), "PARAM", "CustName"), "");
    EXPECT_EQ(ReadINI("", "PARAM", "CustName"), "");
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(IniTest, WriteCreatesTheFileInCp950) {
    WriteINI(file(), "PARAM", "CustName", "龍門食品");
    EXPECT_EQ(bytes(), "[PARAM]\r\nCustName=" + toCp950("龍門食品") + "\r\n");
    EXPECT_EQ(ReadINI(file(), "param", "custname"), "龍門食品");
}

TEST_F(IniTest, WriteChangesOneLineAndKeepsEveryOtherByte) {
    // Big5 text whose trail bytes are "\" (功, 許) and "]" (設) must come back byte for byte.
    const std::string before = toCp950(
        "; 功能設定\n"
        "[PARAM]\n"
        "CustName = 許記\n"
        "CorpName=Lumora\n"
        "\n"
        "[設定]\n"
        "名稱=門市");
    const struct {
        const char *section, *key, *value;
        std::string after;
    } cases[] = {
        {"param", "CUSTNAME", "新名",
         toCp950("; 功能設定\n[PARAM]\nCUSTNAME=新名\nCorpName=Lumora\n"
                 "\n[設定]\n名稱=門市")},
        {"PARAM", "LogoFile", "logo.bmp",
         toCp950("; 功能設定\n[PARAM]\nCustName = 許記\nCorpName=Lumora\nLogoFile=logo.bmp\r\n"
                 "\n[設定]\n名稱=門市")},
        {"設定", "名稱", "總店",
         toCp950("; 功能設定\n[PARAM]\nCustName = 許記\nCorpName=Lumora\n"
                 "\n[設定]\n名稱=總店")},
        {"New", "Key", "v", before + "\r\n[New]\r\nKey=v\r\n"},
    };
    for (const auto& c : cases) {
        test::writeFile(file(), before);
        WriteINI(file(), c.section, c.key, c.value);
        EXPECT_EQ(bytes(), c.after) << c.section << "/" << c.key;
    }
}

TEST_F(IniTest, AFinalCrAloneEndsTheLastLine) {
    test::writeFile(file(), "[PARAM]\r\nA=1\r");
    EXPECT_EQ(ReadINI(file(), "PARAM", "A"), "1");
    WriteINI(file(), "PARAM", "A", "2");
    EXPECT_EQ(bytes(), "[PARAM]\r\nA=2\r");
    WriteINI(file(), "PARAM", "B", "3");
    EXPECT_EQ(bytes(), "[PARAM]\r\nA=2\r\nB=3\r\n");
}

// The last line "[a\r" ends in a lone CR after a CR of its own text: a line added after it
// must leave the text and the section's name as they read.
TEST_F(IniTest, ALineAddedAfterALoneCrKeepsTheLineBefore) {
    for (const auto encoding : {IniText::Encoding::Utf8, IniText::Encoding::Cp950}) {
        IniText ini("[a\r\r", encoding);
        ini.set("b", "k", "v");
        EXPECT_EQ(IniText(ini.bytes(), encoding).sections(), ini.sections());
        EXPECT_EQ(ini.sections(), (std::vector<std::string>{"a\r", "b"}));
    }
}

TEST_F(IniTest, WriteRefusesTextThatWouldAddLines) {
    writeIni("[PARAM]\r\nGCNT=x\r\n");
    WriteINI(file(), "PARAM", "GCNT", "y\r\n[Other]\r\nKey=injected");
    WriteINI(file(), "PARAM", "A=B", "y");
    WriteINI(file(), "PA]RAM", "Key", "y");
    EXPECT_EQ(bytes(), "[PARAM]\r\nGCNT=x\r\n");
    WriteINI((temp_ / "missing" / "X.INI").string(), "PARAM", "Key", "y");
    EXPECT_FALSE(std::filesystem::exists(temp_ / "missing"));
    EXPECT_TRUE(host_.boxes.empty());
}

// A lone CP950 lead byte at the end of a section name swallows the "]" of its header: such a
// name is refused and changes nothing, wherever the byte stands and whatever the file holds.
TEST_F(IniTest, SectionNamesEndingInALeadByteChangeNothing) {
    for (const std::string before : {"", "[PARAM]\r\nA=1\r\n", "[ab\xA4]\r\nA=1\r\n"}) {
        for (const std::string section : {"ab\xA4", "\xA4", "\xA4\xA4\xA4"}) {
            IniText ini(before, IniText::Encoding::Cp950);
            EXPECT_FALSE(ini.canHold(section, "Key", "v"));
            ini.set(section, "Key", "v");
            ini.addSection(section);
            EXPECT_EQ(ini.bytes(), before);
            EXPECT_EQ(ini.value(section, "Key"), std::nullopt);
        }
    }
    IniText ini("", IniText::Encoding::Cp950);
    ini.set("\xA4\xA4", "Key", "v");  // a whole double-byte character
    EXPECT_EQ(ini.value("\xA4\xA4", "Key"), "v");
}

}  // namespace
}  // namespace tv
