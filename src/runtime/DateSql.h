#pragma once
// Dates for display and for SQL, and SQL text literals.

#include <string>

#include "runtime/Variant.h"

namespace tv {

std::string DBDateDisp(const Variant& value, const Variant& format = Variant());
std::string DBDateSave(const Variant& text);
std::string dateAddSep(const Variant& digits);
std::string QuotDate(const Variant& value, const Variant& provider = Variant());
std::string ROCSDate(const Variant& date = Variant());
std::string ROCDate6(const Variant& date = Variant());
std::string ROCDate8(const Variant& date = Variant());
std::string ROCDate12(const Variant& date = Variant());
std::string QuotStr(const Variant& value);
Variant QuotStrV(const Variant& value);

}  // namespace tv
