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

Variant fnInt(Args a) {
    if (a[0].isNull() || a[0].kind() == Variant::Kind::Long) return a[0];
    return Variant(std::floor(a[0].toDouble()));
}

Variant fnFix(Args a) {
    if (a[0].isNull() || a[0].kind() == Variant::Kind::Long) return a[0];
    return Variant(std::trunc(a[0].toDouble()));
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

constexpr FunctionSpec kNumberFunctions[] = {
    {"Abs", "jet_abs", 1, 1, fnAbs},
    {"Int", "jet_int", 1, 1, fnInt},
    {"Fix", "jet_fix", 1, 1, fnFix},
    {"Round", "jet_round", 1, 2, fnRound},
    {"Sgn", "jet_sgn", 1, 1, fnSgn},
    {"CLng", "jet_clng", 1, 1, checkedWhole<int32_t>},
    {"CInt", "jet_cint", 1, 1, checkedWhole<int16_t>},
    {"CDbl", "jet_cdbl", 1, 1, fnCDbl},
};

}  // namespace

std::span<const FunctionSpec> numberFunctions() {
    return kNumberFunctions;
}

}  // namespace tv::jet
