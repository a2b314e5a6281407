#include <gtest/gtest.h>

#include "runtime/VbError.h"
#include "support/TestSupport.h"
#include "util/PathMap.h"
#include "util/Paths.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

class PathsTest : public test::RuntimeTest {
  protected:
    PathsTest() { setDriveFolder('D', temp_.path()); }
    ~PathsTest() override { clearDriveFolders(); }
};

TEST_F(PathsTest, SplitsTextOnBothSeparators) {
    const struct {
        const char* path;
        const char *folder, *name, *noExt, *ext;
    } cases[] = {
        {"C:\\POS\\EXE\\REPORT.EXE", "C:\\POS\\EXE", "REPORT.EXE", "C:\\POS\\EXE\\REPORT", "EXE"},
        {"C:/POS/a.txt", "C:/POS", "a.txt", "C:/POS/a", "txt"},
        {"C:\\POS/mixed\\a.b.c", "C:\\POS/mixed", "a.b.c", "C:\\POS/mixed\\a.b", "c"},
        {"REPORT.EXE", "", "REPORT.EXE", "REPORT", "EXE"},
        {"\\a.txt", "", "\\a.txt", "\\a", "txt"},
        {"C:\\POS.1\\readme", "C:\\POS.1", "readme", "C:\\POS", "1\\readme"},
        {"archive.tar.gz", "", "archive.tar.gz", "archive.tar", "gz"},
        {"readme.", "", "readme.", "readme", ""},
        {"readme", "", "readme", "readme", ""},
        {"C:\\POS\\", "C:\\POS", "", "C:\\POS\\", ""},
        {"", "", "", "", ""},
        {"門市\\資料.txt", "門市", "資料.txt", "門市\\資料", "txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPath(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileNameNoExt(c.path), c.noExt) << c.path;
        EXPECT_EQ(GetFileExt(c.path), c.ext) << c.path;
    }
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(PathsTest, NullIsReportedUnderTheRoutinesName) {
    EXPECT_EQ(GetPath(Variant::Null()), "");
    EXPECT_EQ(GetFileName(Variant::Null()), "");
    EXPECT_EQ(GetFileNameNoExt(Variant::Null()), "");
    ASSERT_EQ(host_.boxes.size(), 3u);
    const char* tags[] = {"(GetPath)", "(GetFileName)", "(GetFileNameNoExt)"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(host_.boxes[i].prompt.find(tags[i]), std::string::npos);
        EXPECT_NE(host_.boxes[i].prompt.find(" 94"), std::string::npos);
    }
}

TEST_F(PathsTest, AddTailComparesOneCharacter) {
    const struct {
        const char *value, *tail, *result;
    } cases[] = {
        {"C:\\POS", "\\", "C:\\POS\\"},
        {"C:\\POS\\", "\\", "C:\\POS\\"},
        {"", "\\", ""},
        {"門市", "市", "門市"},
        {"ab", "ab", "abab"},
        {"a", "", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddTail(c.value, c.tail), c.result) << c.value;
}

TEST_F(PathsTest, DirExistsOnlyForFolders) {
    fs::create_directories(temp_ / "Pos");
    test::writeFile(temp_ / "Pos" / "a.txt", "x");
    EXPECT_TRUE(DirExists((temp_ / "Pos").string()));
    EXPECT_TRUE(DirExists("D:\\POS"));
    EXPECT_TRUE(DirExists("D:\\POS\\"));
    EXPECT_FALSE(DirExists("D:\\POS\\A.TXT"));
    EXPECT_FALSE(DirExists("D:\\MISSING"));
    EXPECT_FALSE(DirExists(""));
    EXPECT_FALSE(DirExists(Variant::Null()));
}

TEST_F(PathsTest, MakePathCreatesEachMissingLevel) {
    fs::create_directories(temp_ / "x");
    MakePath("D:\\X\\Y\\Z");
    EXPECT_TRUE(fs::is_directory(temp_ / "x" / "Y" / "Z"));
    MakePath("D:\\X\\Y\\Z");
    MakePath("d:/x/y/z/");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(temp_.path()),
                            fs::recursive_directory_iterator()),
              3);
    MakePath((temp_ / "linux" / "path").string());
    EXPECT_TRUE(fs::is_directory(temp_ / "linux" / "path"));
}

TEST_F(PathsTest, MakePathRaisesWhenAFileIsInTheWay) {
    test::writeFile(temp_ / "FILE", "x");
    EXPECT_THROW(MakePath("D:\\FILE\\SUB"), VbError);
}

}  // namespace
}  // namespace tv
