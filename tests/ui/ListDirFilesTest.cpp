#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QListWidget>

#include "runtime/VbError.h"
#include "support/QtTestSupport.h"
#include "ui/ListDirFiles.h"
#include "util/PathMap.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

class ListDirFilesTest : public test::GuiTest {
  protected:
    ListDirFilesTest() {
        setDriveFolder('D', temp_.path());
        list_.addItem("stale");
    }
    ~ListDirFilesTest() override { clearDriveFolders(); }

    QStringList items() const {
        QStringList names;
        for (int i = 0; i < list_.count(); ++i) names << list_.item(i)->text();
        return names;
    }

    QListWidget list_;
};

TEST_F(ListDirFilesTest, ListsOnlyPlainVisibleFiles) {
    const fs::path folder = temp_ / "Data";
    fs::create_directories(folder / "sub");
    for (const char* name : {"b.txt", "A.TXT", "c", ".hidden", "門市.csv"})
        test::writeFile(folder / name, "x");
    ::mkfifo((folder / "pipe").c_str(), 0600);
    fs::create_symlink(folder / "c", folder / "link");
    fs::create_symlink(folder / "gone", folder / "dangling");

    const QStringList expected{"A.TXT", "b.txt", "c", "link", "門市.csv"};
    for (const std::string& path : {folder.string(), folder.string() + "/", std::string("D:\\DATA"),
                                    std::string("d:\\data\\")}) {
        ListDirFiles(list_, path);
        EXPECT_EQ(items(), expected) << path;
    }
}

TEST_F(ListDirFilesTest, AMissingFolderLeavesTheListEmpty) {
    ListDirFiles(list_, "D:\\MISSING");
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(ListDirFilesTest, AnUnreadableFolderRaises) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    fs::create_directories(temp_ / "closed");
    fs::permissions(temp_ / "closed", fs::perms::none);
    EXPECT_THROW(ListDirFiles(list_, (temp_ / "closed").string()), VbError);
    fs::permissions(temp_ / "closed", fs::perms::owner_all);
}

}  // namespace
}  // namespace tv
