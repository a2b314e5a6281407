#include "runtime/Format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/Regional.h"
#include "runtime/VbError.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

std::string padded(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Copies a literal: "\x" or "…"; returns the characters used.
size_t copyLiteral(std::string_view pattern, size_t at, std::string& out) {
    if (pattern[at] == '\\') {
        if (at + 1 < pattern.size()) out += pattern[at + 1];
        return at + 1 < pattern.size() ? 2 : 1;
    }
    const size_t end = pattern.find('"', at + 1);
    const size_t stop = end == std::string_view::npos ? pattern.size() : end;
    out += pattern.substr(at + 1, stop - at - 1);
    return stop - at + (end == std::string_view::npos ? 0 : 1);
}

bool isLiteralStart(char c) {
    return c == '\\' || c == '"';
}

// ---- Dates -----------------------------------------------------------------------------------

struct DateParts {
    VbDate date;
    int year, month, day, hour, minute, second, weekday;
    bool twelveHour;
};

enum class Unit { None, Hour, Minute, Second, Meridiem, Other };

using DatePrinter = std::string (*)(const DateParts&, std::string_view source);

struct DateToken {
    const char* text;  // lower case; matched without regard to case
    Unit unit;
    DatePrinter print;
};

int hourOnClock(const DateParts& p) {
    if (!p.twelveHour) return p.hour;
    return p.hour % 12 == 0 ? 12 : p.hour % 12;
}

// "AM/PM", "a/p" and the like: the part before or after the slash, as written.
std::string meridiemAsWritten(const DateParts& p, std::string_view source) {
    const size_t slash = source.find('/');
    return std::string(p.hour < 12 ? source.substr(0, slash) : source.substr(slash + 1));
}

int dayOfYear(const DateParts& p) {
    return static_cast<int>(p.date.dateOnly().serial() - VbDate::fromParts(p.year, 1, 1).serial()) +
           1;
}

// Weeks start on Sunday; the week of 1 January is week 1.
int weekOfYear(const DateParts& p) {
    const int firstWeekday = VbDate::fromParts(p.year, 1, 1).weekday();
    return (dayOfYear(p) - 1 + firstWeekday) / 7 + 1;
}

std::string formatDateWith(const DateParts& parts, std::string_view pattern);

std::string regionalPattern(const DateParts& p, const std::string Regional::*pattern) {
    return formatDateWith(p, regional().*pattern);
}

// Longest first, so that the longer token wins.
const std::vector<DateToken>& dateTokens() {
    using P = const DateParts&;
    using S = std::string_view;
    static const std::vector<DateToken> kTokens = {
        {"am/pm", Unit::Meridiem, meridiemAsWritten},
        {"ampm", Unit::Meridiem,
         [](P p, S) { return p.hour < 12 ? regional().amText : regional().pmText; }},
        {"a/p", Unit::Meridiem, meridiemAsWritten},
        {"ttttt", Unit::Other, [](P p, S) { return regionalPattern(p, &Regional::longTime); }},
        {"dddddd", Unit::Other, [](P p, S) { return regionalPattern(p, &Regional::longDate); }},
        {"ddddd", Unit::Other, [](P p, S) { return regionalPattern(p, &Regional::shortDate); }},
        {"dddd", Unit::Other, [](P p, S) { return regional().dayNames[p.weekday]; }},
        {"ddd", Unit::Other, [](P p, S) { return regional().dayAbbrevs[p.weekday]; }},
        {"dd", Unit::Other, [](P p, S) { return padded(p.day, 2); }},
        {"d", Unit::Other, [](P p, S) { return std::to_string(p.day); }},
        {"mmmm", Unit::Other, [](P p, S) { return regional().monthNames[p.month - 1]; }},
        {"mmm", Unit::Other, [](P p, S) { return regional().monthAbbrevs[p.month - 1]; }},
        {"mm", Unit::Other, [](P p, S) { return padded(p.month, 2); }},
        {"m", Unit::Other, [](P p, S) { return std::to_string(p.month); }},
        {"yyyy", Unit::Other, [](P p, S) { return padded(p.year, 4); }},
        {"yy", Unit::Other, [](P p, S) { return padded(p.year % 100, 2); }},
        {"y", Unit::Other, [](P p, S) { return std::to_string(dayOfYear(p)); }},
        {"hh", Unit::Hour, [](P p, S) { return padded(hourOnClock(p), 2); }},
        {"h", Unit::Hour, [](P p, S) { return std::to_string(hourOnClock(p)); }},
        {"nn", Unit::Minute, [](P p, S) { return padded(p.minute, 2); }},
        {"n", Unit::Minute, [](P p, S) { return std::to_string(p.minute); }},
        {"ss", Unit::Second, [](P p, S) { return padded(p.second, 2); }},
        {"s", Unit::Second, [](P p, S) { return std::to_string(p.second); }},
        {"ww", Unit::Other, [](P p, S) { return std::to_string(weekOfYear(p)); }},
        {"w", Unit::Other, [](P p, S) { return std::to_string(p.weekday + 1); }},
        {"q", Unit::Other, [](P p, S) { return std::to_string((p.month - 1) / 3 + 1); }},
        {"c", Unit::Other, [](P p, S) { return generalDate(p.date); }},
    };
    return kTokens;
}

const DateToken* dateTokenAt(std::string_view pattern, size_t at) {
    for (const DateToken& token : dateTokens()) {
        const std::string_view text = token.text;
        if (pattern.size() - at >= text.size() &&
            equalsNoCase(pattern.substr(at, text.size()), text))
            return &token;
    }
    return nullptr;
}

// A pattern cut into literal text and date tokens.
struct Piece {
    std::string literal;
    const DateToken* token = nullptr;
    std::string_view source;
    bool minute = false;  // "m" or "mm" next to hours or seconds
};

std::vector<Piece> datePieces(std::string_view pattern) {
    std::vector<Piece> pieces;
    const Regional& reg = regional();
    for (size_t i = 0; i < pattern.size();) {
        Piece piece;
        if (isLiteralStart(pattern[i])) {
            i += copyLiteral(pattern, i, piece.literal);
        } else if (pattern[i] == '/' || pattern[i] == ':') {
            piece.literal = pattern[i++] == '/' ? reg.dateSep : reg.timeSep;
        } else if (const DateToken* token = dateTokenAt(pattern, i)) {
            piece.token = token;
            piece.source = pattern.substr(i, std::strlen(token->text));
            i += piece.source.size();
        } else {
            piece.literal = pattern[i++];
        }
        pieces.push_back(std::move(piece));
    }
    // "m" and "mm" are minutes right after hours or right before seconds, as VB reads them.
    Unit before = Unit::None;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (!pieces[k].token) continue;
        const bool monthOrMinute =
            equalsNoCase(pieces[k].source.substr(0, 1), "m") && pieces[k].source.size() <= 2;
        if (monthOrMinute) {
            auto next = std::find_if(pieces.begin() + k + 1, pieces.end(),
                                     [](const Piece& p) { return p.token != nullptr; });
            pieces[k].minute =
                before == Unit::Hour || (next != pieces.end() && next->token->unit == Unit::Second);
        }
        before = pieces[k].token->unit;
    }
    return pieces;
}

bool hasTwelveHourMark(const std::vector<Piece>& pieces) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const Piece& p) { return p.token && p.token->unit == Unit::Meridiem; });
}

std::string formatDateWith(const DateParts& parts, std::string_view pattern) {
    const std::vector<Piece> pieces = datePieces(pattern);
    DateParts p = parts;
    p.twelveHour = hasTwelveHourMark(pieces);
    std::string out;
    for (const Piece& piece : pieces) {
        if (!piece.token)
            out += piece.literal;
        else if (piece.minute)
            out += piece.source.size() == 2 ? padded(p.minute, 2) : std::to_string(p.minute);
        else
            out += piece.token->print(p, piece.source);
    }
    return out;
}

DateParts partsOf(VbDate date) {
    checkedDate(date.serial());
    return {date,          date.year(),   date.month(),   date.day(), date.hour(),
            date.minute(), date.second(), date.weekday(), false};
}

bool hasDateTokens(std::string_view pattern) {
    bool date = false;
    for (size_t i = 0; i < pattern.size();) {
        if (isLiteralStart(pattern[i])) {
            std::string ignored;
            i += copyLiteral(pattern, i, ignored);
            continue;
        }
        // Digit places make a number pattern whatever letters stand around them ("0.0 pcs").
        if (pattern[i] == '0' || pattern[i] == '#') return false;
        date = date || dateTokenAt(pattern, i) != nullptr;
        ++i;
    }
    return date;
}

// ---- Numbers ---------------------------------------------------------------------------------

// A non-negative value as the run time sees it: 15 significant digits, digit k worth
// 10^(exponent − k).
struct Decimal {
    std::string digits;
    int exponent = 0;

    static Decimal of(double value) {
        if (!std::isfinite(value)) raise(err::kOverflow);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
        Decimal d;
        d.digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
        d.exponent = std::atoi(std::strchr(buffer, 'e') + 1);
        return d;
    }

    // The digits down to the place 10^-decimals, rounded half away from zero, as a whole number.
    std::string scaled(int decimals) const {
        const int keep = exponent + decimals + 1;
        if (keep <= 0) return keep == 0 && digits[0] >= '5' ? "1" : "0";
        if (keep >= static_cast<int>(digits.size()))
            return digits + std::string(keep - digits.size(), '0');
        std::string out = digits.substr(0, keep);
        if (digits[keep] >= '5') increment(out);
        return out;
    }

    static void increment(std::string& number) {
        for (auto it = number.rbegin(); it != number.rend(); ++it) {
            if (*it != '9') {
                ++*it;
                return;
            }
            *it = '0';
        }
        number.insert(number.begin(), '1');
    }
};

// The value with the given decimals: "1234.50".
std::string fixedDigits(double value, int decimals) {
    std::string n = Decimal::of(value).scaled(decimals);
    n.erase(0, std::min(n.find_first_not_of('0'), n.size() - 1));
    if (static_cast<int>(n.size()) <= decimals) n.insert(0, decimals + 1 - n.size(), '0');
    if (decimals > 0) n.insert(n.size() - decimals, ".");
    return n;
}

std::string groupThousands(const std::string& digits) {
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        if ((n - i - 1) % 3 == 0 && i + 1 < n) out += ',';
    }
    return out;
}

void copyLiterals(std::string_view part, std::string& out) {
    for (size_t i = 0; i < part.size();)
        if (isLiteralStart(part[i]))
            i += copyLiteral(part, i, out);
        else
            out += part[i++];
}

// The digit places of a number pattern: leading literals, the body, trailing literals.
struct NumberBody {
    std::string_view before, intPart, decPart, after;
    bool point = false;
    int intMin = 0, decMin = 0, decMax = 0;
};

NumberBody numberBody(std::string_view pattern) {
    NumberBody b;
    size_t first = pattern.find_first_of("0#.");
    if (first == std::string_view::npos) first = pattern.size();
    size_t last = pattern.find_last_of("0#.,");
    last = last == std::string_view::npos || last < first ? first : last + 1;
    const std::string_view body = pattern.substr(first, last - first);
    const size_t point = body.find('.');
    b.before = pattern.substr(0, first);
    b.after = pattern.substr(last);
    b.point = point != std::string_view::npos;
    b.intPart = body.substr(0, point);
    b.decPart = b.point ? body.substr(point + 1) : std::string_view();
    b.intMin = static_cast<int>(std::count(b.intPart.begin(), b.intPart.end(), '0'));
    b.decMax = static_cast<int>(std::count_if(b.decPart.begin(), b.decPart.end(),
                                              [](char c) { return c == '0' || c == '#'; }));
    const size_t optional = b.decPart.find_first_not_of('0');
    b.decMin = static_cast<int>(optional == std::string_view::npos ? b.decPart.size() : optional);
    return b;
}

// Whole and fractional digits into the body's places.
std::string placeDigits(const NumberBody& b, std::string whole, std::string fraction) {
    while (static_cast<int>(fraction.size()) > b.decMin && !fraction.empty() &&
           fraction.back() == '0')
        fraction.pop_back();
    if (whole == "0" && b.intMin == 0) whole.clear();
    while (static_cast<int>(whole.size()) < b.intMin) whole.insert(whole.begin(), '0');
    if (b.intPart.find(',') != std::string_view::npos) whole = groupThousands(whole);
    std::string out = whole;
    if (b.point && (!fraction.empty() || b.decMax == 0)) out += '.' + fraction;
    return out;
}

// "0.00E+00": mantissa places, "E+" (sign always) or "E-" (minus only), exponent places.
std::string scientificSection(double value, std::string_view pattern, size_t e) {
    const NumberBody b = numberBody(pattern.substr(0, e));
    const std::string_view tail = pattern.substr(e + 2);
    const size_t expPlaces = std::min(tail.find_first_not_of("0#"), tail.size());
    const int intPlaces = std::max(1, b.intMin);
    int exponent = 0;
    std::string mantissa(intPlaces + b.decMax, '0');
    if (value != 0) {
        Decimal d = Decimal::of(value);
        mantissa = d.scaled(intPlaces + b.decMax - 1 - d.exponent);
        exponent = d.exponent - (intPlaces - 1);
        if (static_cast<int>(mantissa.size()) > intPlaces + b.decMax) {
            mantissa.pop_back();
            ++exponent;
        }
    }
    std::string out;
    copyLiterals(b.before, out);
    out += placeDigits(b, mantissa.substr(0, intPlaces), mantissa.substr(intPlaces));
    out += pattern[e];
    if (exponent < 0 || pattern[e + 1] == '+') out += exponent < 0 ? '-' : '+';
    out += padded(std::abs(exponent),
                  static_cast<int>(std::count(tail.begin(), tail.begin() + expPlaces, '0')));
    copyLiterals(tail.substr(expPlaces), out);
    return out;
}

size_t exponentMark(std::string_view pattern) {
    for (size_t i = 0; i + 1 < pattern.size(); ++i)
        if ((pattern[i] == 'E' || pattern[i] == 'e') &&
            (pattern[i + 1] == '+' || pattern[i + 1] == '-'))
            return i;
    return std::string_view::npos;
}

// One section of a number pattern, for a non-negative value.
std::string formatSection(double value, std::string_view pattern) {
    if (const size_t e = exponentMark(pattern); e != std::string_view::npos)
        return scientificSection(value, pattern, e);
    const NumberBody b = numberBody(pattern);
    const bool percent = pattern.find('%') != std::string_view::npos;
    const std::string digits = fixedDigits(percent ? value * 100 : value, b.decMax);
    const size_t dot = digits.find('.');
    std::string out;
    copyLiterals(b.before, out);
    out += placeDigits(b, digits.substr(0, dot),
                       dot == std::string::npos ? std::string() : digits.substr(dot + 1));
    copyLiterals(b.after, out);
    return out;
}

std::vector<std::string_view> sections(std::string_view pattern) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= pattern.size(); ++i)
        if (i == pattern.size() || pattern[i] == ';') {
            out.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// ---- Named formats ---------------------------------------------------------------------------

// The date a value stands for: a date, a date text or a number in the date range; nullopt for
// other texts.
std::optional<VbDate> dateOf(const Variant& value) {
    if (IsDate(value)) return value.toDate();
    if (value.isNumeric()) return checkedDate(value.toDouble());
    return std::nullopt;
}

std::optional<double> numberOf(const Variant& value) {
    if (value.kind() == Variant::Kind::Date) return value.toDate().serial();
    if (value.isNumeric()) return value.toDouble();
    return std::nullopt;
}

std::string currencyPattern() {
    const Regional& reg = regional();
    std::string symbol = "\"" + reg.currencySymbol + "\"";
    return symbol + "#,##0" +
           (reg.currencyDigits > 0 ? "." + std::string(reg.currencyDigits, '0') : "");
}

using Formatter = std::string (*)(const Variant&);

template <const std::string Regional::*Pattern>
std::string regionalDate(const Variant& value) {
    const auto date = dateOf(value);
    return date ? FormatDate(*date, regional().*Pattern) : value.str();
}

template <const char* Pattern>
std::string fixedNumber(const Variant& value) {
    const auto number = numberOf(value);
    return number ? FormatNumber(*number, Pattern) : value.str();
}

template <const char* Yes, const char* No>
std::string switchWords(const Variant& value) {
    const auto number = numberOf(value);
    return number ? (*number != 0 ? Yes : No) : value.str();
}

constexpr char kFixed[] = "0.00";
constexpr char kStandard[] = "#,##0.00";
constexpr char kPercent[] = "0.00%";
constexpr char kScientific[] = "0.00E+00";
constexpr char kYes[] = "Yes", kNo[] = "No", kTrue[] = "True", kFalse[] = "False", kOn[] = "On",
               kOff[] = "Off";

struct NamedFormat {
    const char* name;
    Formatter format;
};

const NamedFormat kNamedFormats[] = {
    {"General Date",
     [](const Variant& v) {
         const auto date = dateOf(v);
         return date ? generalDate(*date) : v.str();
     }},
    {"Long Date", regionalDate<&Regional::longDate>},
    {"Medium Date", regionalDate<&Regional::mediumDate>},
    {"Short Date", regionalDate<&Regional::shortDate>},
    {"Long Time", regionalDate<&Regional::longTime>},
    {"Medium Time", regionalDate<&Regional::mediumTime>},
    {"Short Time",
     [](const Variant& v) {
         const auto date = dateOf(v);
         return date ? FormatDate(*date, "hh:nn") : v.str();
     }},
    {"General Number",
     [](const Variant& v) {
         const auto number = numberOf(v);
         return number ? doubleText(*number) : v.str();
     }},
    {"Currency",
     [](const Variant& v) {
         const auto number = numberOf(v);
         return number ? FormatNumber(*number, currencyPattern()) : v.str();
     }},
    {"Fixed", fixedNumber<kFixed>},
    {"Standard", fixedNumber<kStandard>},
    {"Percent", fixedNumber<kPercent>},
    {"Scientific", fixedNumber<kScientific>},
    {"Yes/No", switchWords<kYes, kNo>},
    {"True/False", switchWords<kTrue, kFalse>},
    {"On/Off", switchWords<kOn, kOff>},
};

const NamedFormat* namedFormat(std::string_view pattern) {
    for (const NamedFormat& named : kNamedFormats)
        if (equalsNoCase(pattern, named.name)) return &named;
    return nullptr;
}

}  // namespace

Regional& regional() {
    static Regional settings;
    return settings;
}

std::string FormatDate(VbDate date, std::string_view pattern) {
    if (pattern.empty()) return generalDate(date);
    return formatDateWith(partsOf(date), pattern);
}

std::string generalDate(VbDate date) {
    checkedDate(date.serial());
    const Regional& reg = regional();
    const bool dayZero = std::trunc(date.serial()) == 0;
    if (dayZero && date.hasTime()) return FormatDate(date, reg.longTime);
    if (!date.hasTime()) return FormatDate(date, reg.shortDate);
    return FormatDate(date, reg.shortDate) + " " + FormatDate(date, reg.longTime);
}

std::string FormatNumber(double value, std::string_view pattern) {
    if (pattern.empty()) return doubleText(value);
    const auto parts = sections(pattern);
    if (value < 0 && parts.size() >= 2 && !parts[1].empty()) return formatSection(-value, parts[1]);
    if (value == 0 && parts.size() >= 3 && !parts[2].empty()) return formatSection(0, parts[2]);
    const std::string text = formatSection(std::fabs(value), parts[0]);
    const bool showsDigit = text.find_first_of("123456789") != std::string::npos;
    return value < 0 && showsDigit ? "-" + text : text;
}

bool isNamedFormat(std::string_view pattern) {
    return namedFormat(pattern) != nullptr;
}

std::string Format(const Variant& value, std::string_view pattern) {
    if (value.isNull() || value.isEmpty()) return {};
    if (pattern.empty()) return value.str();
    if (const NamedFormat* named = namedFormat(pattern)) return named->format(value);
    if (hasDateTokens(pattern)) {
        const auto date = dateOf(value);
        return date ? FormatDate(*date, pattern) : value.str();
    }
    const auto number = numberOf(value);
    return number ? FormatNumber(*number, pattern) : value.str();
}

}  // namespace tv
