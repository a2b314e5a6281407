#include "runtime/Format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "runtime/Regional.h"

namespace tv {
namespace {

std::string padded(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

size_t runLength(std::string_view pattern, size_t at) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[at])));
    size_t n = 1;
    while (at + n < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[at + n])) == c)
        ++n;
    return n;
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

bool isDateLetter(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'y':
        case 'q':
        case 'm':
        case 'd':
        case 'h':
        case 'n':
        case 's':
            return true;
        default:
            return false;
    }
}

bool hasDateTokens(std::string_view pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' || pattern[i] == '"') {
            std::string ignored;
            i += copyLiteral(pattern, i, ignored) - 1;
        } else if (isDateLetter(pattern[i])) {
            return true;
        }
    }
    return false;
}

std::string numberDigits(double value, int decimals) {
    char buffer[400];
    const double scale = std::pow(10.0, decimals);
    // Half away from zero, as Format rounds; the nudge absorbs binary representation error.
    const double rounded = std::round(value * scale * (1 + 4 * 2.220446e-16)) / scale;
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    return buffer;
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

// One section of a number pattern, for a non-negative value.
std::string formatSection(double value, std::string_view pattern) {
    size_t first = pattern.find_first_of("0#.");
    if (first == std::string_view::npos) first = pattern.size();
    size_t last = pattern.find_last_of("0#.,");
    last = last == std::string_view::npos || last < first ? first : last + 1;
    const std::string_view body = pattern.substr(first, last - first);
    const size_t point = body.find('.');
    const std::string_view intPart = body.substr(0, point);
    const std::string_view decPart =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    const bool percent = pattern.find('%') != std::string_view::npos;
    const bool thousands = intPart.find(',') != std::string_view::npos;
    const int intMin = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
    const int decMax = static_cast<int>(
        std::count_if(decPart.begin(), decPart.end(), [](char c) { return c == '0' || c == '#'; }));
    const int decMin = static_cast<int>(decPart.find_first_not_of('0') == std::string_view::npos
                                            ? decPart.size()
                                            : decPart.find_first_not_of('0'));

    std::string digits = numberDigits(percent ? value * 100 : value, decMax);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    while (static_cast<int>(fraction.size()) > decMin && !fraction.empty() &&
           fraction.back() == '0')
        fraction.pop_back();
    if (whole == "0" && intMin == 0) whole.clear();
    while (static_cast<int>(whole.size()) < intMin) whole.insert(whole.begin(), '0');
    if (thousands) whole = groupThousands(whole);

    std::string out;
    auto literals = [&](std::string_view part) {
        for (size_t i = 0; i < part.size();)
            if (part[i] == '\\' || part[i] == '"')
                i += copyLiteral(part, i, out);
            else
                out += part[i++];
    };
    literals(pattern.substr(0, first));
    out += whole;
    if (point != std::string_view::npos && (!fraction.empty() || decMax == 0))
        out += '.' + fraction;
    literals(pattern.substr(last));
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

}  // namespace

Regional& regional() {
    static Regional settings;
    return settings;
}

std::string FormatDate(VbDate date, std::string_view pattern) {
    if (pattern.empty()) return generalDate(date);
    const Regional& reg = regional();
    std::string out;
    bool afterHour = false;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '\\' || c == '"') {
            i += copyLiteral(pattern, i, out);
            continue;
        }
        if (c == '/' || c == ':') {
            out += c == '/' ? reg.dateSep : reg.timeSep;
            ++i;
            continue;
        }
        if (!isDateLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        const size_t n = runLength(pattern, i);
        const int width = n >= 2 ? 2 : 1;
        switch (lower) {
            case 'y':
                out += n >= 3 ? padded(date.year(), 4) : padded(date.year() % 100, 2);
                break;
            case 'm':
                out += afterHour && n <= 2 ? padded(date.minute(), width)
                                           : padded(date.month(), width);
                break;
            case 'q':  // the quarter, once per letter
                out += std::string(n, static_cast<char>('1' + (date.month() - 1) / 3));
                break;
            case 'd':
                out += padded(date.day(), width);
                break;
            case 'h':
                out += padded(date.hour(), width);
                break;
            case 'n':
                out += padded(date.minute(), width);
                break;
            case 's':
                out += padded(date.second(), width);
                break;
        }
        afterHour = lower == 'h';
        i += n;
    }
    return out;
}

std::string generalDate(VbDate date) {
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

std::string Format(const Variant& value, std::string_view pattern) {
    using Kind = Variant::Kind;
    if (value.isNull() || value.isEmpty()) return {};
    if (pattern.empty()) return value.str();
    if (hasDateTokens(pattern)) {
        if (value.kind() == Kind::Text && !IsDate(value) && !value.isNumeric()) return value.str();
        return FormatDate(value.toDate(), pattern);
    }
    if (value.kind() == Kind::Date) return FormatNumber(value.toDate().serial(), pattern);
    if (value.isNumeric()) return FormatNumber(value.toDouble(), pattern);
    return value.str();
}

}  // namespace tv
