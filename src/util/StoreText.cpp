#include "util/StoreText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/VbError.h"
#include "util/FileIo.h"

namespace fs = std::filesystem;

namespace tv::store {
namespace {

constexpr auto kUtf8 = IniText::Encoding::Utf8;

struct Escape {
    char raw, code;
};
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'"', '"'}, {'\r', 'r'}, {'\n', 'n'}, {'\t', 't'}};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool edit(const fs::path& file, bool create, const std::function<bool(IniText&)>& editor) {
    if (create) fileio::makePrivateFolder(file.parent_path());
    const fileio::UpdateOptions options{.create = create, .privateToUser = true};
    return fileio::update(file, options, [&](std::string& bytes) {
        IniText ini(bytes, kUtf8);
        if (!editor(ini)) return false;
        bytes = ini.bytes();
        return true;
    });
}

}  // namespace

fs::path configFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "torvane";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".config" / "torvane";
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const Escape* escape = nullptr;
        for (const Escape& e : kEscapes)
            if (e.raw == c) escape = &e;
        if (escape) {
            out += '\\';
            out += escape->code;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string unquote(std::string_view stored) {
    if (stored.size() < 2 || stored.front() != '"' || stored.back() != '"')
        return std::string(stored);
    stored = stored.substr(1, stored.size() - 2);
    std::string out;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != '\\' || i + 1 == stored.size()) {
            out += stored[i];
            continue;
        }
        const char code = stored[++i];
        if (code == 'x' && i + 2 < stored.size() && hexDigit(stored[i + 1]) >= 0 &&
            hexDigit(stored[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(stored[i + 1]) * 16 + hexDigit(stored[i + 2]));
            i += 2;
            continue;
        }
        char raw = code;
        for (const Escape& e : kEscapes)
            if (e.code == code) raw = e.raw;
        out += raw;
    }
    return out;
}

void checkNames(std::string_view section, std::string_view key) {
    const auto hasControl = [](std::string_view text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    };
    if (hasControl(section) || hasControl(key) || !IniText({}, kUtf8).canHold(section, key, {}))
        raise(err::kInvalidCall);
}

IniText load(const fs::path& file) {
    return IniText(fileio::readLocked(file).value_or(std::string()), kUtf8);
}

void change(const fs::path& file, const std::function<bool(IniText&)>& editor) {
    edit(file, true, editor);
}

bool changeExisting(const fs::path& file, const std::function<bool(IniText&)>& editor) {
    return edit(file, false, editor);
}

}  // namespace tv::store
