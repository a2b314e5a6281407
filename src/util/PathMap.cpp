#include "util/PathMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "runtime/VbString.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

std::map<char, fs::path>& driveSettings() {
    static std::map<char, fs::path> folders;
    return folders;
}

fs::path dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share";
}

// The entry of `folder` whose name equals `name` but for case, or `name` itself.
std::string matchCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(folder / name, ec)) return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (equalsNoCase(entry, name)) return entry;
    }
    return name;
}

}  // namespace

fs::path driveFolder(char drive) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (const auto it = driveSettings().find(letter); it != driveSettings().end())
        return it->second;
    const std::string variable = std::string("TORVANE_DRIVE_") + letter;
    if (const char* value = std::getenv(variable.c_str()); value && *value) return value;
    return dataHome() / "torvane" /
           std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
}

void setDriveFolder(char drive, fs::path folder) {
    driveSettings()[static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))] =
        std::move(folder);
}

void clearDriveFolders() {
    driveSettings().clear();
}

fs::path mapPath(std::string_view windowsPath) {
    std::string text(windowsPath);
    for (char& c : text)
        if (c == '\\') c = '/';
    fs::path result;
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        result = driveFolder(rest[0]);
        rest.remove_prefix(2);
    } else if (rest.starts_with("//")) {
        result = dataHome() / "torvane" / "unc";
    } else if (rest.starts_with('/')) {
        result = "/";
    }
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string part(rest.substr(start, end - start));
        if (part == "." || part == "..")
            result /= part;
        else if (!part.empty())
            result /= result.empty() ? part : matchCase(result, part);
        start = end + 1;
    }
    return result;
}

}  // namespace tv
