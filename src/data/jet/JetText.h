#pragma once
// Text as the VB functions of Jet queries see it: a sequence of characters (code points), with
// case folding that covers the Latin, Greek, Cyrillic and full-width letters as well as ASCII.
// Bytes that are no valid UTF-8 survive a decode/encode round trip unchanged.

#include <string>
#include <string_view>

namespace tv::jet {

std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

char32_t toLowerChar(char32_t c);
char32_t toUpperChar(char32_t c);
std::u32string toLower(std::u32string text);
std::u32string toUpper(std::u32string text);

// -1, 0 or 1; ignoreCase compares the lower-case forms.
int compareText(std::u32string_view a, std::u32string_view b, bool ignoreCase);

// Index of the first occurrence of needle at or after from (0-based), or npos.
size_t findText(std::u32string_view haystack, std::u32string_view needle, size_t from,
                bool ignoreCase);

// Jet's LIKE through the OLE DB provider, case-insensitive: % any run, _ one character,
// [abc] [a-z] one of a set, [!abc] or [^abc] none of it; [%] matches a literal %.
bool likeMatch(std::u32string_view text, std::u32string_view pattern);

}  // namespace tv::jet
