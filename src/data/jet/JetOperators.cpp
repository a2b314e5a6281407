// The helpers Jet's operators are rewritten into, with VB's rules for Null, text, dates and
// rounding, and JETDATE, the stored form of a value written to a date column.

#include <cmath>
#include <limits>

#include "data/jet/JetFunctions.h"
#include "data/jet/JetSql.h"
#include "data/jet/JetText.h"
#include "runtime/VbError.h"

namespace tv::jet {

namespace {

using Kind = Variant::Kind;

bool isDate(const Variant& v) {
    return v.kind() == Kind::Date;
}
bool isWhole(const Variant& v) {
    return v.kind() == Kind::Long || v.kind() == Kind::Boolean;
}

// A date counts as its serial; a text is read as a number (type mismatch when it is none).
double number(const Variant& v) {
    return isDate(v) ? v.toDate().serial() : v.toDouble();
}

// Whole numbers are Jet's Longs: a result that leaves 32 bits becomes a Double, as VB's
// Variant arithmetic does.
template <class WholeOp, class RealOp>
Variant arithmetic(const Variant& a, const Variant& b, WholeOp whole, RealOp real) {
    if (isWhole(a) && isWhole(b)) {
        int32_t result = 0;
        const int64_t x = a.toLong();
        const int64_t y = b.toLong();
        if (x == static_cast<int32_t>(x) && y == static_cast<int32_t>(y) &&
            !whole(static_cast<int32_t>(x), static_cast<int32_t>(y), &result))
            return Variant(static_cast<int64_t>(result));
    }
    return Variant(real(number(a), number(b)));
}

// +: Null wins; two texts join; a date moves by a number of days; otherwise numbers add (a
// whole sum that overflows becomes a double).
Variant fnAdd(Args a) {
    if (anyNull(a)) return nullValue();
    if (a[0].isText() && a[1].isText()) return Variant(a[0].textRef() + a[1].textRef());
    if (isDate(a[0]) || isDate(a[1])) return Variant(VbDate(number(a[0]) + number(a[1])));
    return arithmetic(
        a[0], a[1],
        [](int32_t x, int32_t y, int32_t* r) { return __builtin_add_overflow(x, y, r); },
        [](double x, double y) { return x + y; });
}

// -: date minus date is a number of days; date minus a number is a date.
Variant fnSub(Args a) {
    if (anyNull(a)) return nullValue();
    const double difference = number(a[0]) - number(a[1]);
    if (isDate(a[0]) && isDate(a[1])) return Variant(difference);
    if (isDate(a[0]) || isDate(a[1])) return Variant(VbDate(difference));
    return arithmetic(
        a[0], a[1],
        [](int32_t x, int32_t y, int32_t* r) { return __builtin_sub_overflow(x, y, r); },
        [](double x, double y) { return x - y; });
}

// /: always a double; 0/0 overflows as in VB, x/0 divides by zero.
Variant fnDiv(Args a) {
    if (anyNull(a)) return nullValue();
    const double dividend = number(a[0]);
    const double divisor = number(a[1]);
    if (divisor == 0) raise(dividend == 0 ? err::kOverflow : err::kDivisionByZero);
    return Variant(dividend / divisor);
}

// \ and Mod round both operands to Longs first (banker's rounding, so 7 \ 3.5 is 7 \ 4; a
// value beyond a Long overflows), then truncate toward zero; the remainder takes the dividend's
// sign.
int64_t checkedLong(int64_t n) {
    if (n != static_cast<int32_t>(n)) raise(err::kOverflow);
    return n;
}

int64_t longOperand(const Variant& v) {
    const double x = number(v);
    if (!(std::fabs(x) < 4e9)) raise(err::kOverflow);  // NaN too
    return checkedLong(roundBankers(x));
}

std::pair<int64_t, int64_t> wholeOperands(Args a) {
    const int64_t dividend = longOperand(a[0]);
    const int64_t divisor = longOperand(a[1]);
    if (divisor == 0) raise(err::kDivisionByZero);
    return {dividend, divisor};
}

Variant fnIntDiv(Args a) {
    if (anyNull(a)) return nullValue();
    const auto [dividend, divisor] = wholeOperands(a);
    return Variant(checkedLong(dividend / divisor));
}

Variant fnMod(Args a) {
    if (anyNull(a)) return nullValue();
    const auto [dividend, divisor] = wholeOperands(a);
    return Variant(dividend % divisor);
}

Variant fnPow(Args a) {
    if (anyNull(a)) return nullValue();
    const double result = std::pow(number(a[0]), number(a[1]));
    if (!std::isfinite(result)) raise(err::kInvalidCall);
    return Variant(result);
}

// &: each side's text, a Null counting as ""; only Null & Null is Null.
Variant fnConcat(Args a) {
    if (a[0].isNull() && a[1].isNull()) return nullValue();
    return Variant(a[0].text() + a[1].text());
}

Variant fnLike(Args a) {
    if (anyNull(a)) return nullValue();
    return Variant(likeMatch(decodeUtf8(a[0].text()), decodeUtf8(a[1].text())));
}

template <int64_t (*F)(int64_t, int64_t)>
Variant bitwise(Args a) {
    if (anyNull(a)) return nullValue();
    return Variant(F(a[0].toLong(), a[1].toLong()));
}

int64_t xorBits(int64_t x, int64_t y) {
    return x ^ y;
}
int64_t eqvBits(int64_t x, int64_t y) {
    return ~(x ^ y);
}
int64_t impBits(int64_t x, int64_t y) {
    return ~x | y;
}

// Dates run from 100-01-01 (-657434, its times going further below) to 9999-12-31 (2958465).
constexpr double kBeforeFirstSerial = -657435;
constexpr double kPastLastSerial = 2958466;

VbDate validDate(double serial) {
    if (!(serial > kBeforeFirstSerial && serial < kPastLastSerial)) dataTypeMismatch();
    return VbDate(serial);
}

// JETDATE(value): the stored form of a value written to a date column. A text is read the
// way CDate reads it (the regional order first).
Variant fnJetDate(Args a) {
    const Variant& v = a[0];
    switch (v.kind()) {
        case Kind::Null:
            return nullValue();
        case Kind::Date:
            return v;
        case Kind::Long:
        case Kind::Double:
            return Variant(validDate(v.toDouble()));
        case Kind::Text:
            if (const auto date = parseDate(v.textRef(), DateOrder::YMD)) return Variant(*date);
            break;
        default:
            break;
    }
    dataTypeMismatch();
}

constexpr FunctionSpec kOperatorFunctions[] = {
    {{}, op::kAdd, 2, 2, fnAdd},
    {{}, op::kSub, 2, 2, fnSub},
    {{}, op::kDiv, 2, 2, fnDiv},
    {{}, op::kIntDiv, 2, 2, fnIntDiv},
    {{}, op::kMod, 2, 2, fnMod},
    {{}, op::kPow, 2, 2, fnPow},
    {{}, op::kConcat, 2, 2, fnConcat},
    {{}, op::kLike, 2, 2, fnLike},
    {{}, op::kXor, 2, 2, bitwise<xorBits>},
    {{}, op::kEqv, 2, 2, bitwise<eqvBits>},
    {{}, op::kImp, 2, 2, bitwise<impBits>},
    {{}, "JETDATE", 1, 1, fnJetDate},
};

}  // namespace

std::span<const FunctionSpec> operatorFunctions() {
    return kOperatorFunctions;
}

}  // namespace tv::jet
