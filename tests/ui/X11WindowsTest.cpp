#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "ui/X11Windows.h"

namespace tv {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

// Run by the tests below as a child program: a window with the process id and the title from
// TORVANE_TEST_TITLE, opened after TORVANE_TEST_DELAY_MS, that ends with 7 on a close request
// and writes its process id to TORVANE_TEST_PIDFILE once the window is up.
TEST(X11Child, DISABLED_ShowsAWindow) {
    if (const char* delay = std::getenv("TORVANE_TEST_DELAY_MS")) usleep(std::atoi(delay) * 1000);
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) _exit(2);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const uint32_t pid = getpid();
    const std::string title = std::getenv("TORVANE_TEST_TITLE");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, title.size(), title.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "WM_PROTOCOLS"),
                        XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    if (const char* pidFile = std::getenv("TORVANE_TEST_PIDFILE"))
        test::writeFile(pidFile, std::to_string(pid));
    // Ends with the display, or after a minute at the latest.
    pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (int i = 0; i < 600 && !xcb_connection_has_error(connection); ++i) {
        poll(&ready, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            const bool close = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                               message->data.data32[0] == deleteWindow;
            std::free(event);
            if (close) _exit(7);
        }
    }
    _exit(1);
}

// A virtual X server for the length of a test, on a display number it picks itself.
class X11WindowsTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        server_ = fork();
        if (server_ == 0) {
            close(pipeFds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
            dup2(devNull, 2);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        pollfd ready{pipeFds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        if (number.empty())
            GTEST_SKIP() << "Xvfb could not start: the X11 window tests are skipped";
        const char* display = std::getenv("DISPLAY");
        savedDisplay_ = display ? display : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        child_ = "\"" + std::filesystem::read_symlink("/proc/self/exe").string() +
                 "\" --gtest_filter=X11Child.DISABLED_ShowsAWindow --gtest_also_run_disabled_tests";
    }
    void TearDown() override {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        if (savedDisplay_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
        unsetenv("TORVANE_TEST_TITLE");
        unsetenv("TORVANE_TEST_DELAY_MS");
        unsetenv("TORVANE_TEST_PIDFILE");
    }

    // The process id the window carries.
    int64_t pidOf(uint32_t window) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_PID"),
                             XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        uint32_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&pid, xcb_get_property_value(reply), 4);
        std::free(reply);
        xcb_disconnect(connection);
        return pid;
    }

    pid_t server_ = -1;
    std::string savedDisplay_;
    std::string child_;
};

TEST_F(X11WindowsTest, ShellGetHwndFindsTheChildsWindow) {
    setenv("TORVANE_TEST_TITLE", "列印中", 1);
    setenv("TORVANE_TEST_DELAY_MS", "300", 1);
    const uint32_t window = ShellGetHwnd(child_);
    ASSERT_NE(window, 0u);
    const int64_t pid = pidOf(window);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(topWindowOf(pid), window);
    kill(static_cast<pid_t>(pid), SIGKILL);

    EXPECT_EQ(ShellGetHwnd("no-such-program-here"), 0u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShellGetHwnd("sh -c \"exit 0\""), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(X11WindowsTest, ShellWaitCloseClosesAFinishedWindow) {
    // The window opens after the wait began, and its title is compared in upper case.
    setenv("TORVANE_TEST_TITLE", "Finished - 列印", 1);
    setenv("TORVANE_TEST_DELAY_MS", "300", 1);
    int style = -1;
    EXPECT_EQ(ShellWaitClose(child_, &style), 7);
    EXPECT_EQ(style, 6);
    EXPECT_GT(host_.events, 0);
    EXPECT_EQ(ShellWaitClose("sh -c \"exit 4\""), 4);
    EXPECT_EQ(ShellWaitClose("no-such-program-here"), -2147221451);
}

TEST_F(X11WindowsTest, ShellWaitCloseLeavesOtherTitlesOpen) {
    setenv("TORVANE_TEST_TITLE", "Printing - FINISHED soon", 1);
    const std::filesystem::path pidFile = temp_ / "pid";
    setenv("TORVANE_TEST_PIDFILE", pidFile.c_str(), 1);
    // Ends the child half a second after its window is up.
    std::thread stopper([&] {
        std::string pid;
        for (int i = 0; i < 500 && pid.empty(); ++i) {
            usleep(20000);
            if (std::filesystem::exists(pidFile)) pid = test::readFile(pidFile);
        }
        usleep(500000);
        if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
    });
    EXPECT_EQ(ShellWaitClose(child_), 128 + SIGTERM);
    stopper.join();
}

TEST_F(X11WindowsTest, WithoutADisplayThereIsNoWindow) {
    unsetenv("DISPLAY");
    EXPECT_EQ(ShellGetHwnd("sh -c \"exit 0\""), 0u);
    EXPECT_EQ(topWindowOf(getpid()), 0u);
    EXPECT_EQ(ShellWaitClose("sh -c \"exit 4\""), 4);
}

}  // namespace
}  // namespace tv
