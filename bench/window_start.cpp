// The time from starting torvane until its window is mapped on an X server, next to a bare Qt
// window (bench_bare_window) started the same way, and next to that window with one label in the
// program's font (what any text costs at start). They start interleaved, each many times;
// the medians and their ratio are printed, with the time until the window's first frame is drawn
// (the first damage to it) and the processor time spent until then, which a busy machine blurs
// less than the elapsed times. Without DISPLAY, the benchmark runs its own Xvfb.
// Usage: bench_window_start [RUNS] [PROGRAM]   (default: 15 runs, the torvane of this build)
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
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

struct Start {
    double mapped = -1;      // ms until a top-level window of the program is mapped
    double firstFrame = -1;  // ms until that window is first drawn into
    double cpu = 0;          // ms of processor time the program spent until then
};

double msSince(Clock::time_point began) {
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

double cpuMs(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Every new top-level window is watched for damage from its creation, so that no drawing
// slips by between its mapping and the watch.
Start timeStart(xcb_connection_t* x, uint8_t damageEvent, const std::vector<std::string>& program) {
    Start start;
    xcb_window_t mappedWindow = XCB_NONE;
    const auto began = Clock::now();
    const pid_t pid = spawn(program);
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            // Freed by the server with the window.
            xcb_damage_create(x, xcb_generate_id(x), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(x);
        } else if (type == XCB_MAP_NOTIFY && start.mapped < 0) {
            const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (!mapped->override_redirect) {
                start.mapped = msSince(began);
                mappedWindow = mapped->window;
            }
        } else if (type == damageEvent + XCB_DAMAGE_NOTIFY && start.mapped >= 0 &&
                   reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable == mappedWindow) {
            start.firstFrame = msSince(began);
        }
        free(event);
        if (start.firstFrame >= 0) break;
    }
    kill(pid, SIGKILL);
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    start.cpu = cpuMs(usage);
    if (start.firstFrame < 0) fail("the X connection broke");
    return start;
}

double median(const std::vector<Start>& starts, double Start::*figure) {
    std::vector<double> values;
    for (const Start& start : starts) values.push_back(start.*figure);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::vector<std::string> torvane = {argc > 2 ? argv[2] : TORVANE_PROGRAM};
    const std::string bareProgram =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / "bench_bare_window").string();
    const std::vector<std::string> bare = {bareProgram}, labelled = {bareProgram, "--text"};
    // The labelled window finds the Chinese font name through the same mapping torvane uses.
    setenv("FONTCONFIG_FILE", TORVANE_FONTS_CONF, 0);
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
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) fail("the X server has no DAMAGE extension");
    free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const uint8_t damageEvent = damage->first_event;
    timeStart(x, damageEvent, torvane);  // caches warm for both
    timeStart(x, damageEvent, bare);
    timeStart(x, damageEvent, labelled);
    std::vector<Start> own, yardstick, withText;
    for (int i = 0; i < runs; ++i) {
        own.push_back(timeStart(x, damageEvent, torvane));
        yardstick.push_back(timeStart(x, damageEvent, bare));
        withText.push_back(timeStart(x, damageEvent, labelled));
    }
    xcb_disconnect(x);
    if (xvfb) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d runs each, interleaved; load average %.2f\n", runs, load[0]);
    const struct {
        const char* what;
        double Start::*figure;
    } figures[] = {
        {"until the window is mapped", &Start::mapped},
        {"until its first frame is drawn", &Start::firstFrame},
        {"processor time until then", &Start::cpu},
    };
    std::printf("%-32s %9s %9s %6s %9s %6s\n", "median ms", "torvane", "bare Qt", "ratio", "+label",
                "ratio");
    for (const auto& f : figures) {
        const double mine = median(own, f.figure);
        const double theirs = median(yardstick, f.figure);
        const double label = median(withText, f.figure);
        std::printf("%-32s %9.1f %9.1f %6.2f %9.1f %6.2f\n", f.what, mine, theirs, mine / theirs,
                    label, mine / label);
    }
    std::printf("goal: at most 1.3 until mapped\n");
    return 0;
}
