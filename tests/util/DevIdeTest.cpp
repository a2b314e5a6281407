// The development environment is the build folder the program was built in, nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "runtime/Host.h"
#include "support/TestSupport.h"
#include "util/DevIde.h"

namespace tv {
namespace {
namespace fs = std::filesystem;

class DevIde : public test::RuntimeTest {
  protected:
    ~DevIde() override { app() = saved_; }
    AppInfo saved_ = app();
};

TEST_F(DevIde, OnlyTheBuildFolderWithItsCacheCounts) {
    const fs::path build = temp_ / "build";
    fs::create_directories(build / "src");
    fs::create_directories(temp_ / "build-old" / "src");
    fs::create_directories(temp_ / "opt" / "bin");
    test::writeFile(build / "CMakeCache.txt", "");
    fs::create_directory_symlink(build / "src", temp_ / "link");
    struct Case {
        fs::path exe;
        fs::path build;
        bool inside;
    };
    const std::vector<Case> cases = {
        {build, build, true},
        {build / "src", build, true},
        {build / "src" / ".." / "src", build, true},
        {temp_ / "link", build, true},                // links resolved
        {temp_ / "build-old" / "src", build, false},  // a name that merely begins alike
        {temp_ / "opt" / "bin", build, false},        // installed elsewhere
        {temp_.path(), build, false},                 // above the build folder
        {build / "src", temp_ / "opt", false},        // a folder without CMakeCache.txt
        {temp_ / "missing", build, false},
        {{}, build, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInBuildTree(c.exe, c.build), c.inside) << c.exe << " in " << c.build;
}

TEST_F(DevIde, ChkDevIDELooksAtTheProgramsFolder) {
    app().path = (buildFolder() / "tests").string();
    EXPECT_TRUE(ChkDevIDE());
    app().path = temp_.path().string();
    EXPECT_FALSE(ChkDevIDE());
    app().path.clear();
    EXPECT_FALSE(ChkDevIDE()) << "a program whose folder is unknown is no development run";
    EXPECT_TRUE(host_.boxes.empty());
}

}  // namespace
}  // namespace tv
