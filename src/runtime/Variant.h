#pragma once
// VB's Variant: the value type every routine passes around, with VB's conversions and text forms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/VbDate.h"

namespace tv {

using Bytes = std::vector<uint8_t>;

struct Currency {
    int64_t scaled = 0;  // value × 10,000, as VB keeps it
    static Currency fromDouble(double value);
    double toDouble() const { return static_cast<double>(scaled) / 10000.0; }
    bool operator==(const Currency&) const = default;
};

class Variant {
  public:
    enum class Kind { Empty, Null, Boolean, Long, Double, Currency, Date, Text, Bytes };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(int value) : value_(static_cast<int64_t>(value)) {}
    Variant(int64_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(Currency value) : value_(value) {}
    Variant(VbDate value) : value_(value) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(std::string_view value) : value_(std::string(value)) {}
    Variant(Bytes value) : value_(std::move(value)) {}

    static Variant Null() {
        Variant v;
        v.value_ = NullTag{};
        return v;
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumeric() const;  // VB's IsNumeric
    bool isText() const { return kind() == Kind::Text; }

    // CStr: the VB text form. Null raises error 94.
    std::string str() const;
    // The text that `value & ""` gives: Null and Empty give "".
    std::string text() const;
    // CDbl, CLng (banker's rounding), CBool, CDate, CCur; a text that is no number or date
    // raises 13 (CDate reads date texts only, never digits alone), Null raises 94, Empty counts
    // as 0; a number outside the date range raises 6 in CDate.
    double toDouble() const;
    int64_t toLong() const;
    bool toBool() const;
    VbDate toDate() const;
    Currency toCurrency() const;
    const Bytes& bytes() const;

    // Direct access for callers that already checked the kind.
    const std::string& textRef() const { return std::get<std::string>(value_); }
    // Makes the value a text, in the buffer of the text it held if it held one.
    void setText(std::string_view text);

    bool operator==(const Variant& other) const = default;

  private:
    struct EmptyTag {
        bool operator==(const EmptyTag&) const = default;
    };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<EmptyTag, NullTag, bool, int64_t, double, Currency, VbDate, std::string, Bytes>
        value_;
};

// VB's %.15G text of a double: 3, 2.5, 1E+15, 1.23456789012346E+15, 1E-05.
std::string doubleText(double value);

// Val: the leading number of a text (blanks skipped, &H and &O read, stops at the first other
// character); 0 when there is none.
double Val(std::string_view text);

// IsDate: true for a date value or a text that reads as a date or a time.
bool IsDate(const Variant& value);

// Order of three-number dates: the regional year-month-day order of the stores, or the U.S.
// month/day/year order that Jet's #…# literals use.
enum class DateOrder { YMD, MDY };

// Reads a date text the way CDate does (two-digit years 0–29 → 20xx, 30–99 → 19xx;
// a time alone gives 1899-12-30 with that time). Digits alone, years outside 100–9999, a date
// separator at either end or next to another, and more than two of them are no date.
std::optional<VbDate> parseDate(std::string_view text, DateOrder order = DateOrder::YMD);

// The date of a serial; a serial outside the years 100–9999 raises 6 as CDate does.
VbDate checkedDate(double serial);

// Banker's rounding as CLng and CInt do it.
int64_t roundBankers(double value);

}  // namespace tv
