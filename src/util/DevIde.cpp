#include "util/DevIde.h"

#include <algorithm>

#include "runtime/Guard.h"
#include "runtime/Host.h"
#include "util/PathMap.h"

namespace tv {
namespace fs = std::filesystem;

bool isInBuildTree(const fs::path& exeFolder, const fs::path& buildFolder) {
    if (exeFolder.empty() || buildFolder.empty()) return false;
    std::error_code ec;
    const fs::path build = fs::canonical(buildFolder, ec);
    if (ec || !fs::is_regular_file(build / "CMakeCache.txt", ec)) return false;
    const fs::path exe = fs::canonical(exeFolder, ec);
    if (ec) return false;
    // Whole components: /x/build-old is not inside /x/build.
    const auto [mismatch, unused] =
        std::mismatch(build.begin(), build.end(), exe.begin(), exe.end());
    return mismatch == build.end();
}

fs::path buildFolder() {
    return TORVANE_BUILD_DIR;
}

bool ChkDevIDE() {
    return guarded<bool>("ChkDevIDE", false, [] {
        return !app().path.empty() && isInBuildTree(mapPath(app().path), buildFolder());
    });
}

}  // namespace tv
