#pragma once
// Text conversions: SQL literals, fixed-width fields counted in CP950 bytes, Big5 stroke counts,
// Minguo dates and the check of a numeric entry against a display format.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/Variant.h"

namespace tv {

// "'" & the value with each "'" doubled and trailing blanks removed & "'".
Variant QuotStrR(const Variant& value);
// The value without one quote mark (' or ") at each end that has one.
Variant StripQuotes(const Variant& value);

// Exactly `width` CP950 bytes: the value cut or padded with blanks on the right (StrPadR), with
// blanks in front (StrPadL) or with "0" in front (StrZeroL).
std::string StrPadR(const Variant& value, const Variant& width);
std::string StrPadL(const Variant& value, const Variant& width);
std::string StrZeroL(const Variant& value, const Variant& width);

// Strokes of the first character by its Big5 code; 0 for codes outside the table.
uint8_t GetStrokes(std::string_view text);

// "YY/MM/DD" with a Minguo year → "YYYY/MM/DD"; "" when the text is no such date.
std::string ROCToDate(const Variant& text);

// 0 when the entry is a number that fits the format's integer and decimal positions, else 1.
// `formatted` receives the entry formatted with the format.
int16_t VxCkNum(std::string_view entry, std::string_view format, std::string& formatted);

}  // namespace tv
