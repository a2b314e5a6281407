#pragma once

#include <string_view>

namespace tv {

// True when the path (Windows or Linux form) names an existing file that is not a folder;
// any failure gives false.
bool FileExists(std::string_view path);

}  // namespace tv
