#include "runtime/Variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/Format.h"
#include "runtime/VbError.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A whole text that VB reads as a number (IsNumeric / CDbl): sign, digits with optional
// thousands commas, decimal point, exponent, or &H/&O; surrounding blanks allowed.
std::optional<double> parseNumber(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty()) return std::nullopt;
    if (text[0] == '&') {
        const double v = Val(text);
        return v != 0 || text == "&H0" || text == "&O0" ? std::optional<double>(v) : std::nullopt;
    }
    std::string digits;
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') digits += text[i++];
    bool any = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else if (c == ',' && !point && any) {
            continue;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        const size_t start = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            exponent += text[j++];
        if (j == start) return std::nullopt;
        digits += exponent;
        i = j;
    }
    if (i != text.size()) return std::nullopt;
    return std::strtod(digits.c_str(), nullptr);
}

[[noreturn]] void mismatch() {
    raise(err::kTypeMismatch);
}

}  // namespace

VbDate checkedDate(double serial) {
    if (!VbDate::inRange(serial)) raise(err::kOverflow);
    return VbDate(serial);
}

Currency Currency::fromDouble(double value) {
    return Currency{static_cast<int64_t>(std::llround(value * 10000.0))};
}

int64_t roundBankers(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return static_cast<int64_t>(floor) + 1;
    if (diff < 0.5) return static_cast<int64_t>(floor);
    const auto f = static_cast<int64_t>(floor);
    return f % 2 == 0 ? f : f + 1;
}

std::string doubleText(double value) {
    if (value == 0) return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

bool Variant::isNumeric() const {
    switch (kind()) {
        case Kind::Empty:
        case Kind::Boolean:
        case Kind::Long:
        case Kind::Double:
        case Kind::Currency:
            return true;
        case Kind::Text:
            return parseNumber(textRef()).has_value();
        default:
            return false;
    }
}

std::string Variant::str() const {
    switch (kind()) {
        case Kind::Empty:
            return {};
        case Kind::Null:
            raise(err::kInvalidNull);
        case Kind::Boolean:
            return std::get<bool>(value_) ? "True" : "False";
        case Kind::Long:
            return std::to_string(std::get<int64_t>(value_));
        case Kind::Double:
            return doubleText(std::get<double>(value_));
        case Kind::Currency:
            return doubleText(std::get<Currency>(value_).toDouble());
        case Kind::Date:
            return generalDate(std::get<VbDate>(value_));
        case Kind::Text:
            return textRef();
        case Kind::Bytes: {
            const Bytes& b = std::get<Bytes>(value_);
            return std::string(b.begin(), b.end());
        }
    }
    return {};
}

std::string Variant::text() const {
    return isNull() ? std::string() : str();
}

void Variant::setText(std::string_view text) {
    if (auto* held = std::get_if<std::string>(&value_)) {
        held->assign(text);
    } else {
        value_.emplace<std::string>(text);
    }
}

double Variant::toDouble() const {
    switch (kind()) {
        case Kind::Empty:
            return 0;
        case Kind::Null:
            raise(err::kInvalidNull);
        case Kind::Boolean:
            return std::get<bool>(value_) ? -1 : 0;
        case Kind::Long:
            return static_cast<double>(std::get<int64_t>(value_));
        case Kind::Double:
            return std::get<double>(value_);
        case Kind::Currency:
            return std::get<Currency>(value_).toDouble();
        case Kind::Date:
            return std::get<VbDate>(value_).serial();
        case Kind::Text:
            if (auto number = parseNumber(textRef())) return *number;
            mismatch();
        case Kind::Bytes:
            mismatch();
    }
    return 0;
}

int64_t Variant::toLong() const {
    if (kind() == Kind::Long) return std::get<int64_t>(value_);
    const double value = toDouble();
    if (!std::isfinite(value) || std::fabs(value) > 9.2e18) raise(err::kOverflow);
    return roundBankers(value);
}

bool Variant::toBool() const {
    if (kind() == Kind::Boolean) return std::get<bool>(value_);
    if (kind() == Kind::Text) {
        const std::string_view t = trimBlanks(textRef());
        if (equalsNoCase(t, "True")) return true;
        if (equalsNoCase(t, "False")) return false;
    }
    return toDouble() != 0;
}

VbDate Variant::toDate() const {
    switch (kind()) {
        case Kind::Date:
            return std::get<VbDate>(value_);
        case Kind::Text:
            if (auto date = parseDate(textRef())) return *date;
            mismatch();
        case Kind::Null:
            raise(err::kInvalidNull);
        case Kind::Bytes:
            mismatch();
        default:
            return checkedDate(toDouble());
    }
}

Currency Variant::toCurrency() const {
    if (kind() == Kind::Currency) return std::get<Currency>(value_);
    return Currency::fromDouble(toDouble());
}

const Bytes& Variant::bytes() const {
    if (kind() != Kind::Bytes) mismatch();
    return std::get<Bytes>(value_);
}

double Val(std::string_view text) {
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
    if (compact.size() > 2 && compact[0] == '&' &&
        (compact[1] == 'H' || compact[1] == 'h' || compact[1] == 'O' || compact[1] == 'o')) {
        const int base = (compact[1] == 'H' || compact[1] == 'h') ? 16 : 8;
        const std::string digits = compact.substr(2);
        const uint64_t value = std::strtoull(digits.c_str(), nullptr, base);
        // VB gives a 16-bit Integer for short literals and a 32-bit Long otherwise, signed.
        if (value <= 0xFFFF && digits.size() <= (base == 16 ? 4u : 6u))
            return static_cast<int16_t>(value);
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    size_t i = 0;
    std::string number;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) number += compact[i++];
    bool point = false;
    while (i < compact.size() && (std::isdigit(static_cast<unsigned char>(compact[i])) ||
                                  (compact[i] == '.' && !point))) {
        point = point || compact[i] == '.';
        number += compact[i++];
    }
    if (i + 1 < compact.size() &&
        (compact[i] == 'E' || compact[i] == 'e' || compact[i] == 'D' || compact[i] == 'd')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (compact[j] == '+' || compact[j] == '-') exponent += compact[j++];
        if (j < compact.size() && std::isdigit(static_cast<unsigned char>(compact[j]))) {
            while (j < compact.size() && std::isdigit(static_cast<unsigned char>(compact[j])))
                exponent += compact[j++];
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

bool IsDate(const Variant& value) {
    if (value.kind() == Variant::Kind::Date) return true;
    return value.kind() == Variant::Kind::Text && parseDate(value.textRef()).has_value();
}

}  // namespace tv
