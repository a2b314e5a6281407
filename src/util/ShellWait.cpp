#include "util/ShellWait.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "runtime/Host.h"
#include "runtime/VbError.h"
#include "util/PathMap.h"
#include "util/Process.h"

namespace tv {
namespace {

constexpr int kPollMs = 50;
constexpr int32_t kFileNotFound = 2, kNoAssociation = 31, kStarted = 42;

// Sleeps until the child ends or the time passes, then lets window events run.
void pause(int64_t pid, int milliseconds) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd >= 0) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, milliseconds);
        ::close(fd);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 10)));
    }
    host().doEvents();
}

}  // namespace

void reapLater(int64_t pid) {
    std::thread([pid] { ::waitpid(static_cast<pid_t>(pid), nullptr, 0); }).detach();
}

int normalWindowStyle(int* windowStyle) {
    if (!windowStyle) return vbwin::MinimizedNoFocus;
    if (*windowStyle < 0 || *windowStyle > 6) *windowStyle = vbwin::MinimizedNoFocus;
    return *windowStyle;
}

int32_t exitCodeOf(int64_t pid) {
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (done == 0) return kStillActive;
    if (done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int32_t waitForExit(int64_t pid, const std::function<void()>& eachPass) {
    for (;;) {
        if (eachPass) eachPass();
        if (const int32_t code = exitCodeOf(pid); code != kStillActive) return code;
        pause(pid, kPollMs);
    }
}

int64_t startOrError(std::string_view commandLine, int windowStyle, int32_t& error) {
    error = 0;
    try {
        return Shell(commandLine, windowStyle);
    } catch (const VbError& failure) {
        error = failure.number() + err::kObjectError;
        return 0;
    }
}

int32_t ShellWait(std::string_view commandLine, int* windowStyle) {
    int32_t error = 0;
    const int64_t pid = startOrError(commandLine, normalWindowStyle(windowStyle), error);
    return error ? error : waitForExit(pid);
}

int32_t ShellWaitObj(std::string_view commandLine, int* windowStyle, int* timeoutMs) {
    int32_t error = 0;
    const int64_t pid = startOrError(commandLine, normalWindowStyle(windowStyle), error);
    if (error) return error;
    const int timeout = timeoutMs ? *timeoutMs : -1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        const int32_t code = exitCodeOf(pid);
        if (code == -1) return waitresult::Failed;
        if (code != kStillActive) return waitresult::Ended;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (timeout >= 0 && left <= 0) {
            reapLater(pid);
            return waitresult::Timeout;
        }
        pause(pid, timeout < 0 ? kPollMs : static_cast<int>(std::min<int64_t>(left, kPollMs)));
    }
}

int32_t ShellOpen(std::string_view document) {
    const std::filesystem::path path = mapPath(document);
    if (!std::filesystem::exists(path)) return kFileNotFound;
    try {
        reapLater(startProgram({"xdg-open", path.string()}, vbwin::NormalFocus));
        return kStarted;
    } catch (const VbError&) {
        return kNoAssociation;
    }
}

}  // namespace tv
