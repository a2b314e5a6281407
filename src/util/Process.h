#pragma once
// Starting a command line as a new process, without a shell: the line is split into arguments
// by the Windows rules and the program started directly.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Window styles of the command-line start.
namespace vbwin {
inline constexpr int Hide = 0, NormalFocus = 1, MinimizedFocus = 2, MaximizedFocus = 3,
                     NormalNoFocus = 4, MinimizedNoFocus = 6;
}  // namespace vbwin

// The environment variable that hands the window style to the started program.
inline constexpr const char* kWindowStyleVariable = "TORVANE_WINDOW_STYLE";

// Splits a command line as Windows programs split theirs: the program name up to the first
// blank outside quotes (backslashes literal), then arguments where quotes group, backslashes
// before a quote escape and "" inside quotes is one quote.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// Starts the command line and returns the new process's id without waiting for it. The program
// is a Windows or Linux path (mapped), or a bare name looked up in the program's folder and then
// in PATH; "NAME.EXE" also finds NAME. A missing program raises 53, an empty line or a window
// style that is none of the above raises 5. Nothing goes through a shell.
int64_t Shell(std::string_view commandLine, int windowStyle = vbwin::MinimizedFocus);

// The same for arguments already split; the first names the program.
int64_t startProgram(std::vector<std::string> arguments, int windowStyle);

}  // namespace tv
