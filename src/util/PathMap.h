#pragma once
// Windows path texts → Linux paths: "\" becomes "/", a drive letter becomes a folder set per
// drive, and a component that differs only in case from an existing entry is still found.

#include <filesystem>
#include <string>
#include <string_view>

namespace tv {

std::filesystem::path mapPath(std::string_view windowsPath);

// The folder standing for a drive: a setting (setDriveFolder), else $TORVANE_DRIVE_<X>,
// else $XDG_DATA_HOME/torvane/<x> (~/.local/share/torvane/<x>).
std::filesystem::path driveFolder(char drive);
void setDriveFolder(char drive, std::filesystem::path folder);
void clearDriveFolders();

}  // namespace tv
