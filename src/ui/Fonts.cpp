#include "ui/Fonts.h"

#include <cstdlib>
#include <filesystem>

#include "runtime/Host.h"

namespace tv {

void useShippedFontConfig() {
    if (std::getenv("FONTCONFIG_FILE")) return;
    const std::filesystem::path candidates[] = {
        std::filesystem::path(app().path) / "fonts.conf",
        std::filesystem::path(app().path) / ".." / "share" / "torvane" / "fonts.conf",
        TORVANE_SOURCE_FONTS_CONF,
    };
    for (const auto& file : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            setenv("FONTCONFIG_FILE", file.c_str(), 1);
            return;
        }
    }
}

}  // namespace tv
