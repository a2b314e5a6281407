#pragma once
// The shipped fontconfig file maps the Windows Chinese font names the windows use
// ("細明體"/"MingLiU", "標楷體"/"DFKai-SB") to the Arphic fonts.

namespace tv {

// Points fontconfig at the shipped file unless the program is installed from the package, whose
// mapping fontconfig reads from the system configuration; call before the QApplication is
// created.
void useShippedFontConfig();

}  // namespace tv
