#pragma once
// Registry values: a file-backed store of typed values (text, 32-bit number, bytes) in keys under
// a root key, one file per root key in $XDG_CONFIG_HOME/torvane/registry/, readable by its owner
// only. As on Windows, writing a value needs the key to exist already.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

namespace reg {
// The root keys keep their Windows numbers, so callers pass them as they always did (also as the
// negative 32-bit numbers VB held them in).
inline constexpr int64_t HKEY_CLASSES_ROOT = 0x80000000, HKEY_CURRENT_USER = 0x80000001,
                         HKEY_LOCAL_MACHINE = 0x80000002, HKEY_USERS = 0x80000003,
                         HKEY_CURRENT_CONFIG = 0x80000005;
// Value types with their Windows numbers.
enum class Type { String = 1, Binary = 3, Dword = 4 };
// Error raised for a value of another type.
inline constexpr int32_t kUnsupportedType = 1001;
}  // namespace reg

struct RegValue {
    reg::Type type;
    Bytes data;  // as stored: text in CP950 with its NUL, a number in 4 bytes low byte first
    bool operator==(const RegValue&) const = default;
};

// A whole number in the 32-bit range is stored as a number, text as CP950 text, bytes as they
// are; any other value raises 1001 "Unsupported value type" and writes nothing. False when the
// key does not exist or the store cannot be written.
bool WriteReg(int64_t rootKey, std::string_view subKey, std::string_view valueName,
              const Variant& value);
// False when the key or the value does not exist or the store cannot be written.
bool DelRegValue(int64_t rootKey, std::string_view subKey, std::string_view valueName);

// What the installers did on Windows: makes the key (and so its parents) exist.
bool CreateRegKey(int64_t rootKey, std::string_view subKey);
std::optional<RegValue> ReadReg(int64_t rootKey, std::string_view subKey,
                                std::string_view valueName);

// The file of a root key; empty for a number that is no root key.
std::filesystem::path registryFile(int64_t rootKey);

}  // namespace tv
