#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "support/TestSupport.h"
#include "util/PathMap.h"
#include "util/Update.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

struct Stamp {
    int year, month, day, hour, minute, second;
};

time_t localTime(const Stamp& s) {
    struct tm parts {};
    parts.tm_year = s.year - 1900;
    parts.tm_mon = s.month - 1;
    parts.tm_mday = s.day;
    parts.tm_hour = s.hour;
    parts.tm_min = s.minute;
    parts.tm_sec = s.second;
    parts.tm_isdst = -1;
    return mktime(&parts);
}

const Stamp kOld{2024, 2, 1, 9, 0, 0}, kNew{2024, 2, 28, 17, 40, 11}, kLater{2024, 3, 1, 8, 0, 0};

class UpdateTest : public test::RuntimeTest {
  protected:
    UpdateTest() : savedApp_(app()) {
        setDriveFolder('C', temp_ / "c");
        setDriveFolder('D', temp_ / "d");
        fs::create_directories(temp_ / "c/POS/EXE");
        fs::create_directories(temp_ / "c/POS/DAT");
        fs::create_directories(temp_ / "d/POS");
        gLogFile = (temp_ / "run.log").string();
        app().exeName = "torvane";
        app().path = (temp_ / "d/POS").string();
    }
    ~UpdateTest() override {
        clearDriveFolders();
        app() = savedApp_;
    }

    void put(const std::string& name, const std::string& bytes, const Stamp& stamp) {
        const fs::path file = temp_ / name;
        fs::create_directories(file.parent_path());
        test::writeFile(file, bytes);
        const time_t when = localTime(stamp);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    time_t modified(const std::string& name) {
        struct stat info {};
        ::stat((temp_ / name).c_str(), &info);
        return info.st_mtime;
    }
    // The run log without its time stamps.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::string text = fs::exists(temp_ / "run.log") ? test::readFile(temp_ / "run.log") : "";
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at + 23, end - at - 23));
        return lines;
    }
    std::vector<std::string> names(const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(temp_ / folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    AppInfo savedApp_;
};

using Lines = std::vector<std::string>;

TEST_F(UpdateTest, UpdateApCopiesWhatDiffersAndLogsIt) {
    put("c/POS/EXE/NEWPROG.exe", "new program", kNew);
    put("c/POS/EXE/TORVANE.EXE", "myself", kNew);
    put("c/POS/EXE/torvane", "myself", kNew);
    put("c/POS/EXE/.hidden", "hidden", kNew);
    put("c/POS/EXE/sub/INNER.exe", "inner", kNew);
    put("c/POS/DAT/MENU.MDB", "same", kNew);
    put("d/POS/DAT/MENU.MDB", "local", kNew);
    put("c/POS/DAT/STORE.INI", "older source", kOld);
    put("d/POS/DAT/STORE.INI", "newer local", kLater);

    basBase_UpdateAP("C:\\POS\\", "D:\\POS");
    EXPECT_EQ(names("d/POS"), (Lines{"DAT", "EXE", "LOG"}));
    EXPECT_EQ(names("d/POS/EXE"), Lines{"NEWPROG.exe"});
    EXPECT_EQ(test::readFile(temp_ / "d/POS/EXE/NEWPROG.exe"), "new program");
    EXPECT_EQ(modified("d/POS/EXE/NEWPROG.exe"), localTime(kNew));
    EXPECT_EQ(test::readFile(temp_ / "d/POS/DAT/MENU.MDB"), "local");
    EXPECT_EQ(test::readFile(temp_ / "d/POS/DAT/STORE.INI"), "older source");
    EXPECT_EQ(modified("d/POS/DAT/STORE.INI"), localTime(kOld));
    const Lines expected{"ADDNEW:D:\\POS\\EXE\\NEWPROG.exe", "UPDATE:D:\\POS\\DAT\\STORE.INI"};
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(gPrompt, expected.back());

    // Copied once, a file is not copied again until the source changes.
    basBase_UpdateAP("C:\\POS", "D:\\POS");
    EXPECT_EQ(logLines(), expected);
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(UpdateTest, RootFoldersAreRefused) {
    put("c/EXE/NEWPROG.exe", "new program", kNew);
    const struct {
        const char *source, *local;
    } cases[] = {{"C:\\", "D:\\POS"}, {"C:\\POS", "D:"}, {"C:\\POS", "/"}};
    for (const auto& c : cases) {
        host_.boxes.clear();
        basBase_UpdateAP(c.source, c.local);
        UpdateEXE(c.source, c.local);
        ASSERT_EQ(host_.boxes.size(), 2u) << c.source << " " << c.local;
        EXPECT_EQ(host_.boxes[0].prompt, "Can Not Use root dir for update..");
    }
    EXPECT_EQ(names("d/POS"), Lines{});
    EXPECT_EQ(logLines(), Lines{});
    // A missing source is passed over silently.
    basBase_UpdateAP("C:\\NONE", "D:\\POS");
    UpdateEXE("C:\\NONE", "D:\\POS");
    EXPECT_EQ(host_.boxes.size(), 2u);
}

TEST_F(UpdateTest, AFailedFolderIsReportedAndTheNextOneStillRuns) {
    put("c/POS/EXE/NEWPROG.exe", "new program", kNew);
    put("c/POS/DAT/MENU.MDB", "menu", kNew);
    // A file where the local DAT folder belongs.
    put("d/POS/DAT", "not a folder", kOld);
    basBase_UpdateAP("C:\\POS", "D:\\POS");
    EXPECT_EQ(logLines(),
              (Lines{"ADDNEW:D:\\POS\\EXE\\NEWPROG.exe", "Update Dir Failed:C:\\POS\\DAT"}));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_NE(host_.boxes[0].prompt.find("(UpdateDirFiles)"), std::string::npos);
}

TEST_F(UpdateTest, UpdateExeSortsAndCopiesOnlyNewerFiles) {
    put("src/SETUP.exe", "setup 2", kLater);
    put("d/POS/EXE/SETUP.exe", "setup 1", kNew);
    put("src/report.Exe", "report", kNew);
    put("d/POS/EXE/report.Exe", "local report", kNew);
    put("src/posprint", "linux program", kNew);
    fs::permissions(temp_ / "src/posprint", fs::perms::owner_exec, fs::perm_options::add);
    put("src/torvane", "myself", kLater);
    put("src/MENU.MDB", "menu", kNew);
    put("src/STORE.INI", "ini", kNew);
    put("d/POS/DAT/STORE.INI", "newer local ini", kLater);

    UpdateEXE((temp_ / "src/").string());
    EXPECT_EQ(names("d/POS/EXE"), (Lines{"SETUP.exe", "posprint", "report.Exe"}));
    EXPECT_EQ(names("d/POS/DAT"), (Lines{"MENU.MDB", "STORE.INI"}));
    EXPECT_TRUE(fs::is_directory(temp_ / "d/POS/LOG"));
    EXPECT_EQ(test::readFile(temp_ / "d/POS/EXE/SETUP.exe"), "setup 2");
    EXPECT_EQ(test::readFile(temp_ / "d/POS/EXE/report.Exe"), "local report");
    EXPECT_EQ(test::readFile(temp_ / "d/POS/DAT/STORE.INI"), "newer local ini");
    EXPECT_NE(fs::status(temp_ / "d/POS/EXE/posprint").permissions() & fs::perms::owner_exec,
              fs::perms::none);

    auto text = [](const Stamp& s) {
        return generalDate(VbDate::fromParts(s.year, s.month, s.day, s.hour, s.minute, s.second));
    };
    Lines lines = logLines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{
                         "MENU.MDB, UpdateTime:" + text(kNew) + ", LocalTime:0",
                         "SETUP.exe, UpdateTime:" + text(kLater) + ", LocalTime:" + text(kNew),
                         "STORE.INI, UpdateTime:" + text(kNew) + ", LocalTime:" + text(kLater),
                         "posprint, UpdateTime:" + text(kNew) + ", LocalTime:0",
                         "report.Exe, UpdateTime:" + text(kNew) + ", LocalTime:" + text(kNew),
                     }));
}

TEST_F(UpdateTest, AnInterruptedCopyLeavesEveryTargetOldOrNew) {
    const std::string big(1 << 20, 'n');
    for (const char* name : {"A.DAT", "BIG.MDB", "Z.INI"}) {
        put(std::string("c/POS/DAT/") + name, name == std::string("BIG.MDB") ? big : "new", kNew);
        put(std::string("d/POS/DAT/") + name, "old", kOld);
    }
    // The child can write no file beyond 64 KiB: the big copy breaks off half-way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 16, 1 << 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(UpdateDirFiles("C:\\POS\\DAT", "D:\\POS\\DAT") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(names("d/POS/DAT"), (Lines{"A.DAT", "BIG.MDB", "Z.INI"}));
    EXPECT_EQ(test::readFile(temp_ / "d/POS/DAT/BIG.MDB"), "old");
    for (const char* name : {"A.DAT", "Z.INI"}) {
        const std::string bytes = test::readFile(temp_ / "d/POS/DAT" / name);
        EXPECT_TRUE(bytes == "old" || bytes == "new") << name << ": " << bytes;
    }

    // Unhindered, the next run completes the update.
    EXPECT_TRUE(UpdateDirFiles("C:\\POS\\DAT", "D:\\POS\\DAT"));
    EXPECT_EQ(test::readFile(temp_ / "d/POS/DAT/BIG.MDB"), big);
}

}  // namespace
}  // namespace tv
