#pragma once
// A top-level window's position, size and state in the per-user settings store, under the
// application name and the window's objectName; positions and sizes in twips.

#include <string_view>

#include <QWidget>

namespace tv {

// Puts the window where it was saved (a window never saved stays where it is); the saved normal
// rectangle is applied first, then the saved state. Every failure is ignored.
void LoadFormPos(std::string_view appName, QWidget& form);
// Saves "Left", "Top", "Width", "Height" (the normal rectangle, also while minimised or
// maximised) and "WindowState" (0 normal, 1 minimised, 2 maximised). Failures are raised.
void SaveFormPos(std::string_view appName, QWidget& form);

}  // namespace tv
