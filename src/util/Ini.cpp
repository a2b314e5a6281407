#include "util/Ini.h"

#include "runtime/Cp950.h"
#include "runtime/Guard.h"
#include "util/FileIo.h"
#include "util/IniText.h"
#include "util/PathMap.h"

namespace tv {
namespace {

// The profile routines hand values back through a 128-byte buffer: 127 bytes and the NUL.
constexpr size_t kValueBytes = 127;

// A value wrapped in a pair of matching quotes loses them, as the profile routines do.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The first `max` bytes, or one less when the last one would be half a character.
std::string_view cutBytes(std::string_view bytes, size_t max) {
    size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const size_t width = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
        if (at + width > max) break;
        at += width;
    }
    return bytes.substr(0, std::min(at, bytes.size()));
}

}  // namespace

std::string ReadINI(std::string_view file, std::string_view section, std::string_view key) {
    std::string result;
    ignoreErrors([&] {
        const auto bytes = fileio::readLocked(mapPath(file));
        if (!bytes) return;
        const IniText ini(*bytes, IniText::Encoding::Cp950);
        const auto value = ini.value(toCp950(section), toCp950(key));
        if (!value) return;
        std::string_view raw = unquote(*value);
        raw = raw.substr(0, raw.find('\0'));
        result = fromCp950(cutBytes(raw, kValueBytes));
    });
    return result;
}

void WriteINI(std::string_view file, std::string_view section, std::string_view key,
              std::string_view value) {
    ignoreErrors([&] {
        fileio::update(mapPath(file), {}, [&](std::string& bytes) {
            IniText ini(bytes, IniText::Encoding::Cp950);
            const std::string name = toCp950(section), entry = toCp950(key), text = toCp950(value);
            if (!ini.canHold(name, entry, text)) return false;
            ini.set(name, entry, text);
            bytes = ini.bytes();
            return true;
        });
    });
}

}  // namespace tv
