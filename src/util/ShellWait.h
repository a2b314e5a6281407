#pragma once
// Starting a program and waiting for it while the windows keep painting, and opening a
// document with the desktop's handler.

#include <cstdint>
#include <functional>
#include <string_view>

namespace tv {

// Results of the object wait.
namespace waitresult {
inline constexpr int32_t Ended = 0, Abandoned = 128, Timeout = 258, Failed = -1;
}
// The exit code that stands for a child still running.
inline constexpr int32_t kStillActive = 259;

// The window style as the waits take it: missing or outside 0 to 6 becomes 6, written back.
int normalWindowStyle(int* windowStyle);
// The exit code; 259 while the child runs, -1 when it is no child of this program. A child
// ended by a signal gives 128 plus the signal number.
int32_t exitCodeOf(int64_t pid);
// Polls the child until it ends, doing `eachPass` and letting window events run between polls.
int32_t waitForExit(int64_t pid, const std::function<void()>& eachPass = {});
// A child left running is reaped when it ends, so that it leaves no zombie behind.
void reapLater(int64_t pid);
// Runs the start; its run-time error comes back as the error number plus the object-error base.
int64_t startOrError(std::string_view commandLine, int windowStyle, int32_t& error);

// The child's exit code, or the start's error value.
int32_t ShellWait(std::string_view commandLine, int* windowStyle = nullptr);
// Waits up to the time-out (missing or negative: no limit): 0 when the child ended, 258
// when the time ran out (the child is left running), or the start's error value.
int32_t ShellWaitObj(std::string_view commandLine, int* windowStyle = nullptr,
                     int* timeoutMs = nullptr);
// Hands the document to xdg-open: 42 when it was started, 2 for a missing document, 31 when
// there is no handler to start.
int32_t ShellOpen(std::string_view document);

}  // namespace tv
