// VB's number functions and conversions as Jet queries call them.

#include <cmath>
#include <limits>

#include "data/jet/JetFunctions.h"
#include "runtime/VbError.h"

namespace tv::jet {

namespace {

template <class T>
Variant checkedWhole(Args a) {
    const int64_t v = a[0].toLong();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        raise(err::kOverflow);
    }
    return Variant(v);
}

// Abs, Int, Fix and Round keep a whole number whole and work on the double of anything else.
Variant fnAbs(Args a) {
    if (a[0].isNull()) return nullValue();
    if (a[0].kind() == Variant::Kind::Long) return Variant(std::abs(a[0].toLong()));
    return Variant(std::fabs(a[0].toDouble()));
}

// Int and Fix of a date keep it a date (its day, for dates from 1899-12-30 on).
template <double (*Cut)(double)>
Variant wholePart(Args a) {
    if (a[0].isNull() || a[0].kind() == Variant::Kind::Long) return a[0];
    if (a[0].kind() == Variant::Kind::Date) return Variant(VbDate(Cut(a[0].toDate().serial())));
    return Variant(Cut(a[0].toDouble()));
}

// Round uses banker's rounding (half to even), the default rounding mode of nearbyint.
Variant fnRound(Args a) {
    if (a[0].isNull()) return nullValue();
    const int64_t digits = a.size() > 1 ? a[1].toLong() : 0;
    if (digits < 0 || digits > 22) raise(err::kInvalidCall);
    if (a[0].kind() == Variant::Kind::Long) return a[0];
    const double scale = std::pow(10.0, static_cast<double>(digits));
    return Variant(std::nearbyint(a[0].toDouble() * scale) / scale);
}

Variant fnSgn(Args a) {
    if (a[0].isNull()) return nullValue();
    const double v = a[0].toDouble();
    return Variant(static_cast<int64_t>((v > 0) - (v < 0)));
}

Variant fnCDbl(Args a) {
    return Variant(a[0].toDouble());
}

Variant fnCCur(Args a) {
    return Variant(a[0].toCurrency());
}

// CSng: the value as a Single holds it.
Variant fnCSng(Args a) {
    const double v = a[0].toDouble();
    if (std::fabs(v) > std::numeric_limits<float>::max()) raise(err::kOverflow);
    return Variant(static_cast<double>(static_cast<float>(v)));
}

Variant fnCBool(Args a) {
    return Variant(a[0].toBool());
}

Variant fnCVar(Args a) {
    return a[0];
}

// Choose(index, choice1, …): Null for an index outside the choices; a fractional index is
// rounded first, as the language reference says.
Variant fnChoose(Args a) {
    if (a[0].isNull()) return nullValue();
    const double index = a[0].toDouble();
    if (!(index > -1 && index < static_cast<double>(a.size()))) return nullValue();
    const int64_t chosen = roundBankers(index);
    if (chosen < 1 || chosen >= static_cast<int64_t>(a.size())) return nullValue();
    return a[static_cast<size_t>(chosen)];
}

constexpr FunctionSpec kNumberFunctions[] = {
    {"Abs", "jet_abs", 1, 1, fnAbs},
    {"Int", "jet_int", 1, 1, wholePart<std::floor>},
    {"Fix", "jet_fix", 1, 1, wholePart<std::trunc>},
    {"Round", "jet_round", 1, 2, fnRound},
    {"Sgn", "jet_sgn", 1, 1, fnSgn},
    {"CLng", "jet_clng", 1, 1, checkedWhole<int32_t>},
    {"CInt", "jet_cint", 1, 1, checkedWhole<int16_t>},
    {"CDbl", "jet_cdbl", 1, 1, fnCDbl},
    {"CCur", "jet_ccur", 1, 1, fnCCur},
    {"CSng", "jet_csng", 1, 1, fnCSng},
    {"CBool", "jet_cbool", 1, 1, fnCBool},
    {"CByte", "jet_cbyte", 1, 1, checkedWhole<uint8_t>},
    {"CVar", "jet_cvar", 1, 1, fnCVar},
    {"Choose", "jet_choose", 2, 30, fnChoose},
};

}  // namespace

std::span<const FunctionSpec> numberFunctions() {
    return kNumberFunctions;
}

}  // namespace tv::jet
