#include <gtest/gtest.h>

#include "runtime/FileExists.h"
#include "support/TestSupport.h"
#include "util/PathMap.h"

namespace tv {
namespace {

class PathMapTest : public test::RuntimeTest {
  protected:
    ~PathMapTest() override { clearDriveFolders(); }
};

TEST_F(PathMapTest, DrivesMapToFoldersAndSeparatorsTurn) {
    setDriveFolder('c', temp_.path());
    EXPECT_EQ(mapPath("C:\\MZ72\\DAT\\MZ7.MDB"), temp_.path() / "MZ72" / "DAT" / "MZ7.MDB");
    EXPECT_EQ(mapPath("c:/MZ72//DAT/"), temp_.path() / "MZ72" / "DAT");
    EXPECT_EQ(mapPath("/usr/lib/x\\..\\DAT\\a.ini"),
              std::filesystem::path("/usr/lib/x/../DAT/a.ini"));
    EXPECT_EQ(mapPath("rel\\a.txt"), std::filesystem::path("rel/a.txt"));
}

TEST_F(PathMapTest, UnsetDrivesLiveUnderTheDataHome) {
    setenv("XDG_DATA_HOME", temp_.path().c_str(), 1);
    EXPECT_EQ(driveFolder('D'), temp_.path() / "torvane" / "d");
    setenv("TORVANE_DRIVE_D", "/srv/store", 1);
    EXPECT_EQ(driveFolder('d'), std::filesystem::path("/srv/store"));
    unsetenv("TORVANE_DRIVE_D");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(PathMapTest, FindsNamesThatDifferOnlyInCase) {
    setDriveFolder('C', temp_.path());
    std::filesystem::create_directories(temp_ / "mz72" / "Dat");
    test::writeFile(temp_ / "mz72" / "Dat" / "mz7.mdb", "x");
    EXPECT_EQ(mapPath("C:\\MZ72\\DAT\\MZ7.MDB"), temp_.path() / "mz72" / "Dat" / "mz7.mdb");
    EXPECT_EQ(mapPath("C:\\MZ72\\DAT\\NEW.TXT"), temp_.path() / "mz72" / "Dat" / "NEW.TXT");
}

TEST_F(PathMapTest, FileExistsOnlyForFiles) {
    setDriveFolder('C', temp_.path());
    test::writeFile(temp_ / "A.TXT", "x");
    EXPECT_TRUE(FileExists("C:\\a.txt"));
    EXPECT_TRUE(FileExists((temp_ / "A.TXT").string()));
    EXPECT_FALSE(FileExists("C:\\"));
    EXPECT_FALSE(FileExists("C:\\missing.txt"));
    EXPECT_FALSE(FileExists(""));
    // A path ending in a separator names a folder, never the file of that name.
    for (const std::string& path :
         {std::string("C:\\a.txt\\"), std::string("C:\\a.txt/"), (temp_ / "A.TXT").string() + "/"})
        EXPECT_FALSE(FileExists(path)) << path;
}

}  // namespace
}  // namespace tv
