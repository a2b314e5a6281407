#pragma once
// The per-user settings store (application, section, key → text) that the run time kept for
// every program: values persist per user between runs. It lives in
// $XDG_CONFIG_HOME/torvane/settings.ini, readable by its owner only.

#include <filesystem>
#include <string>
#include <string_view>

namespace tv {

// The stored text, or `fallback` when the key (or the whole store) does not exist.
std::string GetSetting(std::string_view appName, std::string_view section, std::string_view key,
                       std::string_view fallback = {});
// Raises 5 for a name the store cannot hold and a file error when it cannot be written.
void SaveSetting(std::string_view appName, std::string_view section, std::string_view key,
                 std::string_view value);

std::filesystem::path settingsFile();

}  // namespace tv
