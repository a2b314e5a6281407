#include "util/Registry.h"

#include <algorithm>
#include <cstdio>

#include "runtime/Cp950.h"
#include "runtime/Guard.h"
#include "util/StoreText.h"

namespace tv {
namespace {

struct Root {
    uint32_t number;
    const char* name;
};
constexpr Root kRoots[] = {
    {0x80000000, "HKEY_CLASSES_ROOT"},   {0x80000001, "HKEY_CURRENT_USER"},
    {0x80000002, "HKEY_LOCAL_MACHINE"},  {0x80000003, "HKEY_USERS"},
    {0x80000005, "HKEY_CURRENT_CONFIG"},
};

struct TypeName {
    reg::Type type;
    std::string_view prefix;
};
constexpr TypeName kTypes[] = {
    {reg::Type::String, "sz:"}, {reg::Type::Dword, "dword:"}, {reg::Type::Binary, "hex:"}};

// The unnamed (default) value of a key is written "@", as registry exports do.
std::string entryName(std::string_view valueName) {
    return valueName.empty() ? "@" : std::string(valueName);
}

// A key exists when it has a section of its own or one of its subkeys has.
bool keyExists(const IniText& ini, std::string_view subKey) {
    if (subKey.empty()) return true;
    const std::string key = ini.fold(subKey);
    const auto sections = ini.sections();
    return std::any_of(sections.begin(), sections.end(), [&](const std::string& section) {
        const std::string folded = ini.fold(section);
        return folded == key || folded.starts_with(key + "\\");
    });
}

std::string hexList(const Bytes& bytes) {
    std::string out;
    for (const uint8_t byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%s%02x", out.empty() ? "" : ",", byte);
        out += pair;
    }
    return out;
}

Bytes parseHexList(std::string_view text) {
    Bytes bytes;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string pair(text.substr(0, comma));
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return bytes;
}

// The stored form of a value: sz:"text", dword:0000002a, hex:01,02.
std::string encode(const Variant& value) {
    switch (value.kind()) {
        case Variant::Kind::Long: {
            const int64_t number = value.toLong();
            if (number < INT32_MIN || number > INT32_MAX) break;
            char text[16];
            std::snprintf(text, sizeof text, "dword:%08x", static_cast<uint32_t>(number));
            return text;
        }
        case Variant::Kind::Text:
            return "sz:" + store::quote(fromCp950(toCp950(value.textRef())));
        case Variant::Kind::Bytes:
            return "hex:" + hexList(value.bytes());
        default:
            break;
    }
    raise(reg::kUnsupportedType, "Unsupported value type");
}

RegValue decode(std::string_view stored) {
    for (const TypeName& type : kTypes) {
        if (!stored.starts_with(type.prefix)) continue;
        const std::string_view body = stored.substr(type.prefix.size());
        switch (type.type) {
            case reg::Type::String: {
                const std::string bytes = toCp950(store::unquote(body));
                Bytes data(bytes.begin(), bytes.end());
                data.push_back(0);
                return {type.type, std::move(data)};
            }
            case reg::Type::Dword: {
                const auto number =
                    static_cast<uint32_t>(std::stoul(std::string(body), nullptr, 16));
                return {type.type,
                        {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                         static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)}};
            }
            case reg::Type::Binary:
                return {type.type, parseHexList(body)};
        }
    }
    raise(err::kTypeMismatch);
}

// Runs the edit on an existing key; false when the root, the store or the key does not exist.
bool editKey(int64_t rootKey, std::string_view subKey, const std::function<bool(IniText&)>& edit) {
    const auto file = registryFile(rootKey);
    if (file.empty()) return false;
    bool done = false;
    store::changeExisting(file, [&](IniText& ini) {
        if (!keyExists(ini, subKey)) return false;
        done = edit(ini);
        return done;
    });
    return done;
}

}  // namespace

std::filesystem::path registryFile(int64_t rootKey) {
    const auto number = static_cast<uint32_t>(rootKey);
    for (const Root& root : kRoots)
        if (root.number == number)
            return store::configFolder() / "registry" / (std::string(root.name) + ".ini");
    return {};
}

bool WriteReg(int64_t rootKey, std::string_view subKey, std::string_view valueName,
              const Variant& value) {
    const std::string name = entryName(valueName);
    try {
        store::checkNames(subKey, name);
        return editKey(rootKey, subKey, [&](IniText& ini) {
            ini.set(subKey, name, encode(value));
            return true;
        });
    } catch (const VbError& error) {
        if (error.number() == reg::kUnsupportedType) throw;
        return false;
    }
}

bool DelRegValue(int64_t rootKey, std::string_view subKey, std::string_view valueName) {
    bool deleted = false;
    ignoreErrors([&] {
        deleted = editKey(rootKey, subKey,
                          [&](IniText& ini) { return ini.erase(subKey, entryName(valueName)); });
    });
    return deleted;
}

bool CreateRegKey(int64_t rootKey, std::string_view subKey) {
    const auto file = registryFile(rootKey);
    if (file.empty()) return false;
    bool created = false;
    ignoreErrors([&] {
        store::checkNames(subKey, "@");
        store::change(file, [&](IniText& ini) {
            if (keyExists(ini, subKey)) return false;
            ini.addSection(subKey);
            return true;
        });
        created = true;
    });
    return created;
}

std::optional<RegValue> ReadReg(int64_t rootKey, std::string_view subKey,
                                std::string_view valueName) {
    std::optional<RegValue> result;
    ignoreErrors([&] {
        const auto file = registryFile(rootKey);
        if (file.empty()) return;
        if (const auto stored = store::load(file).value(subKey, entryName(valueName)))
            result = decode(*stored);
    });
    return result;
}

}  // namespace tv
