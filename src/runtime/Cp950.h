#pragma once
// The stores' ANSI code page (950, Big5) at the edges: files, byte lengths and byte strings.
// Inside the program text is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

// UTF-8 → CP950 bytes; a character CP950 lacks becomes "?".
std::string toCp950(std::string_view utf8);
// CP950 bytes → UTF-8; a byte sequence that is not CP950 becomes "?".
std::string fromCp950(std::string_view bytes);

// Length of the text in CP950 bytes (LenB of the ANSI form).
size_t cp950Length(std::string_view utf8);
// The longest prefix of the text whose CP950 form fits in maxBytes, never splitting a character.
std::string cp950Left(std::string_view utf8, size_t maxBytes);

// Characters of a UTF-8 text (Len), and the n characters from a 1-based start (Mid).
size_t charLength(std::string_view utf8);
std::string charMid(std::string_view utf8, size_t start1, size_t count = std::string::npos);

}  // namespace tv
