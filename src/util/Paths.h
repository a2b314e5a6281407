#pragma once
// Path and file-name helpers. The splitting functions work on the text alone and take both "\"
// and "/" as separators; the others reach the disk through the path mapping.

#include <string>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// The folder part without its last separator; "" without a separator.
std::string GetPath(const Variant& path);
// The part after the last separator; a path whose only separator is its first character whole.
std::string GetFileName(const Variant& path);
// Everything before the last "." (of the whole text, folders included).
std::string GetFileNameNoExt(const Variant& name);
// Everything after the last "."; "" without one or when the name ends with it.
std::string GetFileExt(std::string_view name);
// The value with the tail appended unless its last character already is the tail; "" stays "".
std::string AddTail(const Variant& value, std::string_view tail);
bool DirExists(const Variant& path);
// Creates every missing folder of the path, level by level; failures are raised.
void MakePath(std::string_view path);

}  // namespace tv
