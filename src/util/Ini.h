#pragma once
// Profile (INI) files in the stores' code page, read and written the way the Windows profile
// routines do it: names without regard to case, first match wins, values trimmed and cut to
// 127 bytes.

#include <string>
#include <string_view>

namespace tv {

// The value, "" for an empty value, a missing key or a missing file. Never raises.
std::string ReadINI(std::string_view file, std::string_view section, std::string_view key);
// Creates the file and the section as needed; a failure is not reported. A name or value that
// would break the file's lines (a line break, "=" in the key, "]" in the section) is not written.
void WriteINI(std::string_view file, std::string_view section, std::string_view key,
              std::string_view value);

}  // namespace tv
