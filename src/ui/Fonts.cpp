#include "ui/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/Host.h"

namespace tv {

void useShippedFontConfig() {
    if (std::getenv("FONTCONFIG_FILE")) return;
    // The package puts the mapping into the system's configuration (conf.d), which fontconfig
    // reads by itself; a build tree's file must not stand in for it.
    const auto prefix = std::filesystem::path(app().path).parent_path();
    std::error_code ec;
    if (std::filesystem::exists(prefix / "share/fontconfig/conf.avail/65-torvane.conf", ec)) return;
    const std::filesystem::path candidates[] = {
        std::filesystem::path(app().path) / "fonts.conf",
        std::filesystem::path(app().path) / ".." / "share" / "torvane" / "fonts.conf",
        TORVANE_SOURCE_FONTS_CONF,
    };
    for (const auto& file : candidates) {
        if (std::filesystem::is_regular_file(file, ec)) {
            setenv("FONTCONFIG_FILE", file.c_str(), 1);
            return;
        }
    }
}

std::jthread loadFontConfigInBackground() {
    return std::jthread([] { FcInit(); });
}

}  // namespace tv
