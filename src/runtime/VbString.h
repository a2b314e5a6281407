#pragma once
// VB's string functions on UTF-8 text; positions and lengths count characters, as VB's do.

#include <string>
#include <string_view>

namespace tv {

// Trim, LTrim and RTrim remove blanks (spaces) only, as VB does.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
std::string Left(std::string_view text, size_t count);
std::string Right(std::string_view text, size_t count);
std::string Mid(std::string_view text, size_t start1, size_t count = std::string::npos);
size_t Len(std::string_view text);
// 1-based position of what in text from start1, 0 when absent; an empty `what` gives start1
// for a non-empty text.
size_t InStr(std::string_view text, std::string_view what, size_t start1 = 1);
std::string Replace(std::string_view text, std::string_view what, std::string_view with);
// ASCII letters only change case; CJK text has none.
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace tv
