#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "runtime/Cp950.h"
#include "support/QtTestSupport.h"
#include "ui/TextBoxFiles.h"

namespace tv {
namespace {

using TextBoxFilesTest = test::GuiTest;

// Big5 text whose trail bytes are "\" (功, 許) and "]" (設).
const std::string kText = "功能表\r\n許可證 設定\r\n第三行";

TEST_F(TextBoxFilesTest, Big5FilesComeBackByteForByte) {
    const std::string big5 = toCp950(kText);
    ASSERT_EQ(fromCp950(big5), kText);
    test::writeFile(temp_ / "IN.TXT", big5);
    QPlainTextEdit plain;
    QTextEdit rich;
    QLineEdit line;
    for (QWidget* box : std::initializer_list<QWidget*>{&plain, &rich, &line}) {
        TxtLoadFile((temp_ / "IN.TXT").string(), *box);
        TxtSaveFile((temp_ / "OUT.TXT").string(), *box);
        if (box != &line) {
            EXPECT_EQ(test::readFile(temp_ / "OUT.TXT"), big5 + "\r\n");
        }
    }
    EXPECT_EQ(plain.toPlainText().toStdString(), "功能表\n許可證 設定\n第三行");
    EXPECT_TRUE(boxes().boxes.empty());
}

TEST_F(TextBoxFilesTest, SavingReplacesTheFile) {
    test::writeFile(temp_ / "OUT.TXT", "a much longer old content");
    QLineEdit line;
    line.setText("門市");
    TxtSaveFile((temp_ / "OUT.TXT").string(), line);
    EXPECT_EQ(test::readFile(temp_ / "OUT.TXT"), toCp950("門市") + "\r\n");
}

TEST_F(TextBoxFilesTest, FailuresAreReportedUnderTheirTags) {
    QPlainTextEdit plain;
    plain.setPlainText("kept");
    QLabel label;
    TxtLoadFile((temp_ / "MISSING.TXT").string(), plain);
    TxtSaveFile((temp_ / "missing" / "OUT.TXT").string(), plain);
    TxtSaveFile((temp_ / "OUT.TXT").string(), label);
    EXPECT_EQ(plain.toPlainText(), "kept");
    const struct {
        const char *tag, *number;
    } reports[] = {{"(TxtLoadFile)", " 53"}, {"(TxtSaveFile)", " 76"}, {"(TxtSaveFile)", " 438"}};
    ASSERT_EQ(boxes().boxes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(boxes().boxes[i].prompt.find(reports[i].tag), std::string::npos);
        EXPECT_NE(boxes().boxes[i].prompt.find(reports[i].number), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(temp_ / "OUT.TXT"));
}

}  // namespace
}  // namespace tv
