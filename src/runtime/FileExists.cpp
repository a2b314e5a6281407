#include "runtime/FileExists.h"

#include "util/PathMap.h"

namespace tv {

bool FileExists(std::string_view path) {
    try {
        // "a.txt/" names a folder, which a file is not, whatever the system makes of it.
        if (path.empty() || path.back() == '/' || path.back() == '\\') return false;
        std::error_code ec;
        const auto status = std::filesystem::status(mapPath(path), ec);
        return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
    } catch (...) {
        return false;
    }
}

}  // namespace tv
