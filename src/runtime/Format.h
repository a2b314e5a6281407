#pragma once
// VB's Format for the date and number patterns the program uses.

#include <string>
#include <string_view>

#include "runtime/Variant.h"
#include "runtime/VbDate.h"

namespace tv {

// Date patterns, letters in either case: yyyy yy y (day of year) q m mm mmm mmmm (m/mm next to
// hours or seconds = minutes) d dd ddd dddd ddddd (short date) dddddd (long date) w ww h hh n nn
// s ss ttttt (long time) c (general date); AM/PM am/pm A/P a/p print those letters and AMPM the
// regional texts, all of them switching to the 12-hour clock; "/" and ":" the regional
// separators, "\x" and "…" literal, other characters copied. An empty pattern gives the general
// date form. A date outside the years 100–9999 raises 6.
std::string FormatDate(VbDate date, std::string_view pattern);

// The general date form: short date, blank, long time; no time at midnight, no date on day 0.
std::string generalDate(VbDate date);

// Number patterns: 0 # . , % E+ E- and literals, up to three sections split by ";"; the value
// taken to 15 significant digits, then rounded half away from zero.
std::string FormatNumber(double value, std::string_view pattern);

// Format(value, pattern): the named formats (General Date, Long Date, Medium Date, Short Date,
// Long Time, Medium Time, Short Time, General Number, Currency, Fixed, Standard, Percent,
// Scientific, Yes/No, True/False, On/Off, in either case), dates and numbers by their patterns
// (a pattern with digit places 0 or # is a number pattern); texts that read as numbers or dates
// are formatted as such, other texts come back as they are; Null gives "". A number taken as a
// date outside the years 100–9999 raises 6.
std::string Format(const Variant& value, std::string_view pattern = {});

// Whether Format knows the pattern as one of its named formats.
bool isNamedFormat(std::string_view pattern);

}  // namespace tv
