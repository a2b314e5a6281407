#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "runtime/Cp950.h"
#include "runtime/Globals.h"
#include "runtime/VbError.h"
#include "support/TestSupport.h"
#include "util/Ports.h"
#include "util/ShellWait.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

using ShellWaitTest = test::RuntimeTest;
using Clock = std::chrono::steady_clock;

TEST_F(ShellWaitTest, ShellWaitGivesTheExitCodeOrTheStartError) {
    EXPECT_EQ(ShellWait("no-such-program-here"), 53 + err::kObjectError);
    EXPECT_EQ(ShellWait("no-such-program-here"), -2147221451);
    EXPECT_EQ(ShellWait("sh -c \"exit 3\""), 3);

    // A style outside 0 to 6 becomes 6 (minimised without focus), also for the caller.
    int style = 9;
    EXPECT_EQ(ShellWait("sh -c \"exit $TORVANE_WINDOW_STYLE\"", &style), 6);
    EXPECT_EQ(style, 6);
    style = 4;
    EXPECT_EQ(ShellWait("sh -c \"exit $TORVANE_WINDOW_STYLE\"", &style), 4);

    // The windows get their events while the child runs.
    const int before = host_.events;
    EXPECT_EQ(ShellWait("sleep 0.3"), 0);
    EXPECT_GT(host_.events, before);
}

TEST_F(ShellWaitTest, ShellWaitObjLeavesALateChildRunning) {
    const fs::path pidFile = temp_ / "pid";
    int timeout = 1000;
    const auto start = Clock::now();
    EXPECT_EQ(ShellWaitObj("sh -c \"echo $$ > '" + pidFile.string() + "'; exec sleep 30\"", nullptr,
                           &timeout),
              waitresult::Timeout);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(20));

    const pid_t child = std::stoi(test::readFile(pidFile));
    const std::string state = test::readFile("/proc/" + std::to_string(child) + "/stat");
    EXPECT_EQ(state.substr(state.rfind(')') + 2, 1), "S") << state;
    ASSERT_EQ(::kill(child, SIGKILL), 0);

    EXPECT_EQ(ShellWaitObj("sh -c \"exit 5\"", nullptr, &timeout), waitresult::Ended);
    EXPECT_EQ(ShellWaitObj("sh -c \"exit 5\""), waitresult::Ended);
    EXPECT_EQ(ShellWaitObj("no-such-program-here"), 53 + err::kObjectError);
}

TEST_F(ShellWaitTest, ShellOpenHandsTheDocumentToTheDesktop) {
    EXPECT_EQ(ShellOpen((temp_ / "missing.txt").string()), 2);

    // A stand-in for the desktop's handler records what it was given.
    fs::create_directory(temp_ / "bin");
    test::writeFile(temp_ / "bin/xdg-open", "#!/bin/sh\necho \"$1\" > \"$0.log\"\n");
    fs::permissions(temp_ / "bin/xdg-open", fs::perms::owner_all);
    test::writeFile(temp_ / "報表 1.txt", "x");
    const std::string path = getenv("PATH");
    setenv("PATH", (temp_ / "bin").c_str(), 1);
    const int32_t opened = ShellOpen((temp_ / "報表 1.txt").string());
    setenv("PATH", "/nowhere", 1);
    const int32_t unhandled = ShellOpen((temp_ / "報表 1.txt").string());
    setenv("PATH", path.c_str(), 1);
    EXPECT_GT(opened, 32);
    EXPECT_EQ(unhandled, 31);
    for (int i = 0; i < 100 && !fs::exists(temp_ / "bin/xdg-open.log"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::readFile(temp_ / "bin/xdg-open.log"), (temp_ / "報表 1.txt").string() + "\n");
}

// A pseudo-terminal stands in for the serial line.
class Pty {
  public:
    Pty() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
        grantpt(master_);
        unlockpt(master_);
        name_ = ptsname(master_);
    }
    ~Pty() { close(master_); }
    const std::string& name() const { return name_; }

  private:
    int master_;
    std::string name_;
};

class PortsTest : public test::RuntimeTest {
  protected:
    PortsTest() { gLogFile = (temp_ / "run.log").string(); }
    ~PortsTest() override { clearPortDevices(); }
};

TEST_F(PortsTest, NamesMapToDevices) {
    const struct {
        const char *port, *device;
    } cases[] = {{"COM1", "/dev/ttyS0"},
                 {"com2:", "/dev/ttyS1"},
                 {"LPT1", "/dev/lp0"},
                 {"lpt3", "/dev/lp2"},
                 {"PRN", ""},
                 {"COM", ""},
                 {"COM0", ""},
                 {"COMX", ""}};
    for (const auto& c : cases) EXPECT_EQ(portDevice(c.port), c.device) << c.port;
    setPortDevice("com1", "/dev/ttyUSB0");
    EXPECT_EQ(portDevice("COM1:"), "/dev/ttyUSB0");
}

TEST_F(PortsTest, ChkPortOpensTheDevice) {
    Pty line;
    setPortDevice("COM1", line.name());
    setPortDevice("LPT1", (temp_ / "missing").string());
    setPortDevice("PRN", line.name());
    EXPECT_TRUE(ChkPort("com1"));
    EXPECT_FALSE(ChkPort("LPT1"));
    EXPECT_FALSE(ChkPort("PRN"));
}

TEST_F(PortsTest, ResetComSetsTheLineOrSaysWhy) {
    Pty line;
    setPortDevice("COM2", line.name());
    {
        const int fd = open(line.name().c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        tcgetattr(fd, &settings);
        cfsetspeed(&settings, B38400);
        settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        tcsetattr(fd, TCSANOW, &settings);
        close(fd);
    }
    EXPECT_TRUE(ResetCOM("COM2"));
    const int fd = open(line.name().c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    close(fd);
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(host_.boxes.empty());

    for (const char* refused : {"com1", "COM5", "LPT1", "COM1:"}) {
        EXPECT_FALSE(ResetCOM(refused));
        ASSERT_FALSE(host_.boxes.empty());
        EXPECT_EQ(host_.boxes.back().prompt, "只能重設COM1-COM4通訊埠");
        EXPECT_EQ(host_.boxes.back().style, mb::OKOnly | mb::Exclamation);
    }

    // A device that is no serial line fails quietly, into the run log.
    test::writeFile(temp_ / "plain", "");
    setPortDevice("COM3", (temp_ / "plain").string());
    const size_t boxes = host_.boxes.size();
    EXPECT_FALSE(ResetCOM("COM3"));
    EXPECT_EQ(host_.boxes.size(), boxes);
    EXPECT_EQ(gPrompt, "重設COM通訊埠失敗");
    EXPECT_NE(test::readFile(temp_ / "run.log").find(toCp950("=> 重設COM通訊埠失敗")),
              std::string::npos);
}

}  // namespace
}  // namespace tv
