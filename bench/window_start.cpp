// The time from starting torvane until its window is mapped on an X server, next to a bare Qt
// window (bench_bare_window) started the same way. The two start interleaved, each many times;
// the medians and their ratio are printed. Without DISPLAY, the benchmark runs its own Xvfb.
// Usage: bench_window_start [RUNS] [PROGRAM]   (default: 15 runs, the torvane of this build)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_window_start: %s\n", what);
    std::exit(1);
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        fail("cannot start a program");
    return pid;
}

// An Xvfb of its own on a free display, ended with the benchmark.
pid_t startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                             "-screen", "0", "1280x1024x24"});
    close(fds[1]);
    char number[16] = {};
    if (read(fds[0], number, sizeof number - 1) <= 0) fail("Xvfb did not start");
    close(fds[0]);
    setenv("DISPLAY", (":" + std::to_string(std::atoi(number))).c_str(), 1);
    return pid;
}

// Milliseconds from the start of the program until a top-level window of it is mapped.
double timeToMapped(xcb_connection_t* x, const std::vector<std::string>& program) {
    const auto began = Clock::now();
    const pid_t pid = spawn(program);
    double ms = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        free(event);
        if (mapped) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (ms < 0) fail("the X connection broke");
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::vector<std::string> torvane = {argc > 2 ? argv[2] : TORVANE_PROGRAM};
    const std::vector<std::string> bare = {
        (std::filesystem::canonical("/proc/self/exe").parent_path() / "bench_bare_window")
            .string()};
    const pid_t xvfb = std::getenv("DISPLAY") ? 0 : startXvfb();
    // A home of its own: no earlier settings, no instance of the user's own torvane in the way.
    const auto home = std::filesystem::temp_directory_path() / "torvane-bench-window-start";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const auto runtime = home / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) fail("no X server");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    timeToMapped(x, torvane);  // caches warm for both
    timeToMapped(x, bare);
    std::vector<double> own, yardstick;
    for (int i = 0; i < runs; ++i) {
        own.push_back(timeToMapped(x, torvane));
        yardstick.push_back(timeToMapped(x, bare));
    }
    xcb_disconnect(x);
    if (xvfb) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d runs each, interleaved; load average %.2f\n", runs, load[0]);
    std::printf("torvane until its window is mapped: %.1f ms\n", median(own));
    std::printf("a bare Qt window:                   %.1f ms\n", median(yardstick));
    std::printf("ratio %.2f (goal: at most 1.3)\n", median(own) / median(yardstick));
    return 0;
}
