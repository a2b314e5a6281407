#pragma once
// Started programs' windows on the X display named by $DISPLAY (Qt's own platform may be
// another, offscreen for one). Without an X display no window is ever found.

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// The first top-level window, from the top of the stacking order, whose _NET_WM_PID is the
// process; 0 when there is none.
uint32_t topWindowOf(int64_t pid);

// As ShellWait; in every pass a window of the child whose title begins with "FINISHED" (any
// case) is asked to close. A window the child opens later is still found.
int32_t ShellWaitClose(std::string_view commandLine, int* windowStyle = nullptr);
// The child's top-level window; a program is given up to 3 seconds to open it. 0 when none
// (or the start failed).
uint32_t ShellGetHwnd(std::string_view commandLine, int* windowStyle = nullptr);

}  // namespace tv
