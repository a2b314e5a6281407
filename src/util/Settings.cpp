#include "util/Settings.h"

#include "runtime/Guard.h"
#include "util/StoreText.h"

namespace tv {
namespace {

// One section per application and section, as the registry nests them.
std::string sectionOf(std::string_view appName, std::string_view section) {
    return std::string(appName) + "\\" + std::string(section);
}

}  // namespace

std::filesystem::path settingsFile() {
    return store::configFolder() / "settings.ini";
}

std::string GetSetting(std::string_view appName, std::string_view section, std::string_view key,
                       std::string_view fallback) {
    std::string result(fallback);
    ignoreErrors([&] {
        if (const auto value = store::load(settingsFile()).value(sectionOf(appName, section), key))
            result = store::unquote(*value);
    });
    return result;
}

void SaveSetting(std::string_view appName, std::string_view section, std::string_view key,
                 std::string_view value) {
    const std::string name = sectionOf(appName, section);
    store::checkNames(name, key);
    store::change(settingsFile(), [&](IniText& ini) {
        ini.set(name, key, store::quote(value));
        return true;
    });
}

}  // namespace tv
