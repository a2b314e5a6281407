#include "ui/ListDirFiles.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/VbString.h"
#include "util/FileIo.h"
#include "util/PathMap.h"
#include "util/Paths.h"

namespace fs = std::filesystem;

namespace tv {
namespace {

std::vector<std::string> plainFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (!name.starts_with('.') && it->is_regular_file(typeError)) names.push_back(name);
    }
    if (ec) fileio::raiseFileError(ec.value(), false);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return UCase(a) < UCase(b); });
    return names;
}

}  // namespace

void ListDirFiles(QListWidget& list, const Variant& folder) {
    const std::string path = AddTail(folder, "\\");
    list.clear();
    for (const std::string& name : plainFiles(mapPath(path)))
        list.addItem(QString::fromStdString(name));
}

}  // namespace tv
