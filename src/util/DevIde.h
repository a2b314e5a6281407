#pragma once
// Whether the program runs inside its development environment. On Linux that is: the program
// was started from the build folder it was compiled in, which still holds its CMakeCache.txt.
// A program copied or installed anywhere else never is, whatever lies beside it.
#include <filesystem>

namespace tv {

// True when the folder of the running executable (app().path) lies inside the build folder of
// this build. Failures are reported under "ChkDevIDE" and give false.
bool ChkDevIDE();

// The rule itself: exeFolder is inside buildFolder (both as they are on disk, links resolved)
// and buildFolder holds CMakeCache.txt.
bool isInBuildTree(const std::filesystem::path& exeFolder,
                   const std::filesystem::path& buildFolder);

// The build folder compiled into the program.
std::filesystem::path buildFolder();

}  // namespace tv
