#include "util/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "runtime/Guard.h"
#include "runtime/VbString.h"
#include "util/FileIo.h"
#include "util/PathMap.h"

namespace tv {
namespace {

constexpr std::string_view kSeparators = "/\\";

}  // namespace

std::string GetPath(const Variant& path) {
    return guarded<std::string>("GetPath", "", [&] {
        const std::string text = path.str();
        const size_t last = text.find_last_of(kSeparators);
        return last == std::string::npos ? std::string() : text.substr(0, last);
    });
}

std::string GetFileName(const Variant& path) {
    return guarded<std::string>("GetFileName", path.text(), [&] {
        const std::string text = path.str();
        const size_t last = text.find_last_of(kSeparators);
        return last == std::string::npos || last == 0 ? text : text.substr(last + 1);
    });
}

std::string GetFileNameNoExt(const Variant& name) {
    return guarded<std::string>("GetFileNameNoExt", name.text(), [&] {
        const std::string text = name.str();
        return text.substr(0, text.rfind('.'));
    });
}

std::string GetFileExt(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string AddTail(const Variant& value, std::string_view tail) {
    const std::string text = value.text();
    if (text.empty() || Right(text, 1) == tail) return text;
    return text + std::string(tail);
}

bool DirExists(const Variant& path) {
    bool exists = false;
    ignoreErrors([&] {
        const std::string text = path.text();
        std::error_code ec;
        exists = !text.empty() && std::filesystem::is_directory(mapPath(text), ec);
    });
    return exists;
}

void MakePath(std::string_view path) {
    const std::string text = std::string(path) + "\\";
    for (size_t at = text.find_first_of(kSeparators); at != std::string::npos;
         at = text.find_first_of(kSeparators, at + 1)) {
        const std::string level = text.substr(0, at);
        if (level.empty() || level.back() == ':') continue;
        const auto folder = mapPath(level);
        std::error_code ec;
        if (std::filesystem::exists(folder, ec)) continue;
        if (::mkdir(folder.c_str(), 0777) != 0) fileio::raiseFileError(errno, true);
    }
}

}  // namespace tv
