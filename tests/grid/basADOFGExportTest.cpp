// Grids written to new text and CSV files: code page 950, CR LF, never over an existing file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/basMsg.h"
#include "grid/basADOFG.h"
#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "support/TestSupport.h"

namespace tv {
namespace {

class GridExport : public test::RuntimeTest {
  protected:
    ~GridExport() override {
        gMsgConn = Connection();
        gMsgCmd = Command();
        gMsgRst = Recordset();
    }

    std::string file(const std::string& name) const { return (temp_ / name).string(); }
    std::string read(const std::string& name) const { return test::readFile(temp_ / name); }

    FlexGrid grid_{1, 1};
};

TEST_F(GridExport, ATitleOnlyGridGivesOneLine) {
    grid_.setFormatString("RNo|品名|數量");
    EXPECT_TRUE(SaveFG2File(grid_, file("a.txt")));
    EXPECT_EQ(read("a.txt"), toCp950("RNo\t品名\t數量\r\n"));
    EXPECT_TRUE(SaveFG2CSV(grid_, file("a.csv")));
    EXPECT_EQ(read("a.csv"), toCp950("品名,數量\r\n"));
}

TEST_F(GridExport, TheTabFileHasEveryRowAndColumnInCodePage950) {
    grid_.setFormatString("RNo|品名|數量");
    grid_.AddItem("1\t靈芝龜苓膏\t2\t");
    grid_.AddItem("2\t\t\t");
    EXPECT_TRUE(SaveFG2File(grid_, file("a.txt")));
    EXPECT_EQ(read("a.txt"), toCp950("RNo\t品名\t數量\r\n1\t靈芝龜苓膏\t2\r\n2\t\t\r\n"));
}

TEST_F(GridExport, OnlyAnExactRNoTitleIsLeftOutOfTheCsv) {
    for (const char* title : {"rno", "RNo "}) {
        SCOPED_TRACE(title);
        grid_.setRows(1);
        grid_.setFormatString(std::string(title) + "|品名");
        grid_.AddItem("1\t可樂\t");
        const std::string name = std::string(title) + ".csv";
        EXPECT_TRUE(SaveFG2CSV(grid_, file(name)));
        EXPECT_EQ(read(name), toCp950(std::string(title) + ",品名\r\n1,可樂\r\n"));
    }
}

TEST_F(GridExport, TextColumnsBecomeSqlLiteralsAndTheRestStaysAsShown) {
    grid_.setFormatString("RNo|名稱|備註|說明|附記|數量|日期");
    grid_.setColDataType(1, 8);  // the three text types
    grid_.setColDataType(2, 30);
    grid_.setColDataType(3, 31);
    grid_.setColDataType(4, 12);
    grid_.setColDataType(5, 12);
    grid_.setColDataType(6, 7);
    grid_.AddItem("7\t O'Neil \t\t甲\t O'Neil \t\t2024/3/5\t");
    grid_.AddItem("8\ta,b\tx\r\ny\t乙\t\t3\t\t");

    EXPECT_TRUE(SaveFG2CSV(grid_, file("t.csv")));

    EXPECT_EQ(read("t.csv"), toCp950("名稱,備註,說明,附記,數量,日期\r\n"
                                     "'O''Neil','','甲', O'Neil ,,2024/3/5\r\n"
                                     "'a,b','x\r\ny','乙',,3,\r\n"));
}

TEST_F(GridExport, AnExistingFileIsNeverReplaced) {
    test::writeFile(temp_ / "old.csv", "keep me");
    grid_.setFormatString("品名");
    for (auto save : {SaveFG2File, SaveFG2CSV}) {
        host_.boxes.clear();
        EXPECT_FALSE(save(grid_, file("old.csv")));
        ASSERT_EQ(host_.boxes.size(), 1u);
        EXPECT_EQ(host_.boxes[0].style, mb::OKOnly);
    }
    EXPECT_EQ(read("old.csv"), "keep me");
}

TEST_F(GridExport, TheFileExistMessageComesFromTheShippedCatalogue) {
    app().path = TORVANE_BINARY_DIR "/tests";
    ASSERT_TRUE(InitMsgDB());
    grid_.setFormatString("品名");
    EXPECT_TRUE(SaveFG2File(grid_, file("twice.txt")));
    EXPECT_FALSE(SaveFG2File(grid_, file("twice.txt")));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].prompt, "檔案已存在, 請改用其他檔名!");
}

TEST_F(GridExport, AFileThatCannotBeCreatedIsReported) {
    grid_.setFormatString("品名");
    EXPECT_FALSE(SaveFG2CSV(grid_, file("missing/a.csv")));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_TRUE(host_.boxes[0].prompt.starts_with("處理程序: (SaveFG2CSV)\r\n執行錯誤, 代碼:  76"));
    EXPECT_FALSE(std::filesystem::exists(temp_ / "missing"));
}

TEST_F(GridExport, AGridWithoutRowsWritesNothing) {
    grid_.setRows(0);
    EXPECT_FALSE(SaveFG2File(grid_, file("none.txt")));
    EXPECT_FALSE(std::filesystem::exists(temp_ / "none.txt"));
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace tv
