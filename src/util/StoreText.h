#pragma once
// The private per-user stores (settings and registry values): INI files in UTF-8 under
// $XDG_CONFIG_HOME/torvane/, mode 0600, whose values are quoted with C-style escapes so that
// any text (blanks at the ends, control characters, line breaks) comes back unchanged.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/IniText.h"

namespace tv::store {

// $XDG_CONFIG_HOME/torvane, or ~/.config/torvane when the variable is unset or not absolute.
std::filesystem::path configFolder();

// "text" with \\ \" \r \n \t and \xHH escapes.
std::string quote(std::string_view text);
// The inverse; a value without quotes (edited by hand) is taken as it stands.
std::string unquote(std::string_view stored);

// Raises error 5 when a name cannot be stored.
void checkNames(std::string_view section, std::string_view key);

// The store's contents; an empty text when it does not exist yet.
IniText load(const std::filesystem::path& file);
// Changes the store under its lock, creating folder and file private to the user. The change
// returns false to leave the file untouched.
void change(const std::filesystem::path& file, const std::function<bool(IniText&)>& edit);
// The same on a store that must exist already; false when it does not.
bool changeExisting(const std::filesystem::path& file, const std::function<bool(IniText&)>& edit);

}  // namespace tv::store
