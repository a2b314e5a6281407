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
// character stands in it, or when a date separator stands at either end of the date, next to
// another one, or more than twice.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    std::optional<Tokens> run() {
        while (i_ < text_.size())
            if (!step()) return std::nullopt;
        if (openSeparator_) return std::nullopt;
        return tokens_;
    }

  private:
    bool step() {
        const char c = text_[i_];
        if (std::isdigit(static_cast<unsigned char>(c))) return number();
        if (std::strchr("/-.,", c) && !inTime_) return separator();
        if (c == ' ' || c == '\t') {
            inTime_ = false;
            ++i_;
            return true;
        }
        if (startsWithNoCase(text_, i_, "AM") || startsWithNoCase(text_, i_, "PM"))
            return meridiem(std::toupper(static_cast<unsigned char>(c)) == 'A' ? 1 : 2, 2);
        if (startsWith(text_, i_, "上午") || startsWith(text_, i_, "下午"))
            return meridiem(startsWith(text_, i_, "上午") ? 1 : 2, std::strlen("上午"));
        return false;
    }

    bool number() {
        Number n{0, 0};
        while (i_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i_]))) {
            if (n.digits++ > 8) return false;
            n.value = n.value * 10 + (text_[i_++] - '0');
        }
        const bool colonFollows = i_ < text_.size() && text_[i_] == ':';
        if (colonFollows || inTime_) {
            if (openSeparator_) return false;
            if (!inTime_ && !tokens_.time.empty()) return false;
            tokens_.time.push_back(n);
            inTime_ = colonFollows;
            if (colonFollows) ++i_;
            afterDateNumber_ = false;
        } else {
            tokens_.date.push_back(n);
            openSeparator_ = false;
            afterDateNumber_ = true;
        }
        return true;
    }

    bool separator() {
        if (!afterDateNumber_ || openSeparator_ || ++separators_ > 2) return false;
        openSeparator_ = true;
        ++i_;
        return true;
    }

    bool meridiem(int which, size_t length) {
        if (openSeparator_) return false;
        tokens_.meridiem = which;
        afterDateNumber_ = false;
        i_ += length;
        return true;
    }

    std::string_view text_;
    size_t i_ = 0;
    Tokens tokens_;
    bool inTime_ = false;
    bool afterDateNumber_ = false;  // a date separator may follow
    bool openSeparator_ = false;    // a date separator still waits for its next number
    int separators_ = 0;
};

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
    const auto tokens = Tokenizer(text).run();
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
