#pragma once
// The shipped fontconfig file maps the Windows Chinese font names the windows use
// ("細明體"/"MingLiU", "標楷體"/"DFKai-SB") to the Arphic fonts.

#include <thread>

namespace tv {

// Points fontconfig at the shipped file unless the program is installed from the package, whose
// mapping fontconfig reads from the system configuration; call before the QApplication is
// created.
void useShippedFontConfig();

// Reads the font configuration and the font caches on a thread of its own, so that this runs
// while the application connects to the display instead of when the first text is measured.
// Call after useShippedFontConfig(); join before the first widget with text is made.
std::jthread loadFontConfigInBackground();

}  // namespace tv
