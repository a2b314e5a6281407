#include "runtime/FileExists.h"

#include "util/PathMap.h"

namespace tv {

bool FileExists(std::string_view path) {
    try {
        if (path.empty()) return false;
        std::error_code ec;
        const auto status = std::filesystem::status(mapPath(path), ec);
        return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
    } catch (...) {
        return false;
    }
}

}  // namespace tv
