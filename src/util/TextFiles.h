#pragma once
// The run log, text lines appended to files, and records read byte by byte. Files are in the
// stores' code page (CP950) with CR LF line ends. Byte strings are raw file bytes.

#include <istream>
#include <string>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// Appends "YYYY-MM-DD HH:MM:SS => message" to the file (default gLogFile); a failure is only
// logged.
void WriteLog(std::string_view message, std::string_view file = {});
// Appends the text and CR LF to the file, creating it when missing.
void WriteTEXT(std::string_view text, std::string_view file);

// Reads the next line of a binary stream into `line`: CR LF ends it and is dropped, a lone CR
// and a NUL each become a blank. False at the end of the stream and for an empty line.
bool ReadLine(std::istream& in, Bytes& line);

// Appends the value's storage bytes and CR LF to the file: a byte string's own bytes, a text's
// UTF-16 bytes.
void basBase_WriteStrCode(const Variant& value, std::string_view file);

// Leaves an empty file of that name; every failure is ignored.
void ClearFile(std::string_view file);

// Fields of a byte string by byte position (from 1) and byte length, decoded from CP950;
// "　" becomes two blanks.
std::string BStrMid(const Bytes& bytes, long start, long length);      // NUL → blank, untrimmed
std::string BStrMidTrim(const Bytes& bytes, long start, long length);  // trimmed
std::string BStrToText(const Bytes& bytes);  // the whole string, NUL → blank, trimmed

}  // namespace tv
