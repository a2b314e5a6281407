// Reading date and time texts the way CDate and IsDate do.
#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/Variant.h"

namespace tv {
namespace {

struct Number {
    int value;
    int digits;
};

struct Tokens {
    std::vector<Number> date;  // numbers joined by / - . , or blanks
    std::vector<Number> time;  // numbers joined by :
    int meridiem = 0;          // 0 none, 1 AM, 2 PM
};

bool startsWith(std::string_view text, size_t at, std::string_view word) {
    return text.substr(at, word.size()) == word;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

// Splits the text into its date numbers, time numbers and AM/PM mark; nullopt when any other
// character stands in it.
std::optional<Tokens> tokenize(std::string_view text) {
    Tokens tokens;
    size_t i = 0;
    bool inTime = false;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            Number n{0, 0};
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                if (n.digits++ > 8) return std::nullopt;
                n.value = n.value * 10 + (text[i++] - '0');
            }
            const bool colonFollows = i < text.size() && text[i] == ':';
            if (colonFollows || inTime) {
                if (!inTime && !tokens.time.empty()) return std::nullopt;
                tokens.time.push_back(n);
                inTime = colonFollows;
                if (colonFollows) ++i;
            } else {
                tokens.date.push_back(n);
            }
        } else if (std::strchr("/-.,", c) && !inTime) {
            ++i;
        } else if (c == ' ' || c == '\t') {
            inTime = false;
            ++i;
        } else if (startsWithNoCase(text, i, "AM") || startsWithNoCase(text, i, "PM")) {
            tokens.meridiem = std::toupper(static_cast<unsigned char>(c)) == 'A' ? 1 : 2;
            i += 2;
        } else if (startsWith(text, i, "上午") || startsWith(text, i, "下午")) {
            tokens.meridiem = startsWith(text, i, "上午") ? 1 : 2;
            i += std::strlen("上午");
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

int windowYear(const Number& n) {
    if (n.digits > 2) return n.value;
    return n.value < 30 ? 2000 + n.value : 1900 + n.value;
}

std::optional<VbDate> dateOf(int y, int m, int d) {
    if (!VbDate::validParts(y, m, d)) return std::nullopt;
    return VbDate::fromParts(y, m, d);
}

std::optional<VbDate> ymd(const Number& y, const Number& m, const Number& d) {
    return dateOf(windowYear(y), m.value, d.value);
}

std::optional<VbDate> threeNumbers(const std::vector<Number>& n, DateOrder order) {
    const Number &l = n[0], &m = n[1], &r = n[2];
    if (l.digits > 2) return ymd(l, m, r);
    if (r.digits > 2) {
        auto mdy = ymd(r, l, m);
        return mdy ? mdy : ymd(r, m, l);
    }
    using Reading = std::optional<VbDate> (*)(const Number&, const Number&, const Number&);
    const Reading readYmd = [](const Number& a, const Number& b, const Number& c) {
        return ymd(a, b, c);
    };
    const Reading readMdy = [](const Number& a, const Number& b, const Number& c) {
        return ymd(c, a, b);
    };
    const Reading readDmy = [](const Number& a, const Number& b, const Number& c) {
        return ymd(c, b, a);
    };
    const Reading ymdFirst[] = {readYmd, readMdy, readDmy};
    const Reading mdyFirst[] = {readMdy, readYmd, readDmy};
    for (const Reading reading : order == DateOrder::YMD ? ymdFirst : mdyFirst)
        if (auto date = reading(l, m, r)) return date;
    return std::nullopt;
}

// A year and month, or a month and day of the current year.
std::optional<VbDate> twoNumbers(const std::vector<Number>& n) {
    if (n[0].digits > 2) return dateOf(n[0].value, n[1].value, 1);
    if (n[1].digits > 2) return dateOf(n[1].value, n[0].value, 1);
    return dateOf(Now().year(), n[0].value, n[1].value);
}

std::optional<double> timeFraction(const Tokens& tokens) {
    const auto& t = tokens.time;
    if (t.empty()) return tokens.meridiem ? std::nullopt : std::optional<double>(0.0);
    if (t.size() > 3 || (t.size() == 1 && !tokens.meridiem)) return std::nullopt;
    int hour = t[0].value;
    const int minute = t.size() > 1 ? t[1].value : 0;
    const int second = t.size() > 2 ? t[2].value : 0;
    if (tokens.meridiem) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour = hour % 12 + (tokens.meridiem == 2 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

}  // namespace

std::optional<VbDate> parseDate(std::string_view text, DateOrder order) {
    const auto tokens = tokenize(text);
    if (!tokens) return std::nullopt;
    const auto fraction = timeFraction(*tokens);
    if (!fraction) return std::nullopt;
    std::optional<VbDate> day;
    switch (tokens->date.size()) {
        case 0:
            if (tokens->time.empty()) return std::nullopt;
            day = VbDate(0);
            break;
        case 2:
            day = twoNumbers(tokens->date);
            break;
        case 3:
            day = threeNumbers(tokens->date, order);
            break;
        default:
            return std::nullopt;
    }
    if (!day) return std::nullopt;
    const double serial = day->serial();
    return VbDate(serial >= 0 ? serial + *fraction : serial - *fraction);
}

}  // namespace tv
