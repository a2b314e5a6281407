#pragma once
// VB's Format for the date and number patterns the program uses.

#include <string>
#include <string_view>

#include "runtime/Variant.h"
#include "runtime/VbDate.h"

namespace tv {

// Date patterns: yyyy yy m mm d dd h hh H HH n nn s ss (m/mm right after hours = minutes),
// "/" and ":" the regional separators, "\x" and "…" literal, other characters copied.
// An empty pattern gives the general date form.
std::string FormatDate(VbDate date, std::string_view pattern);

// The general date form: short date, blank, long time; no time at midnight, no date on day 0.
std::string generalDate(VbDate date);

// Number patterns: 0 # . , % and literals; half away from zero.
std::string FormatNumber(double value, std::string_view pattern);

// Format(value, pattern): dates and numbers by their patterns; texts that read as numbers or
// dates are formatted as such; Null gives "".
std::string Format(const Variant& value, std::string_view pattern = {});

}  // namespace tv
