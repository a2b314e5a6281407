// Dates and the format engine: date texts as CDate, IsDate and the Minguo helpers read them,
// and values of every kind through Format, FormatDate, FormatNumber and VxCkNum.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "runtime/DateSql.h"
#include "runtime/Format.h"
#include "runtime/Variant.h"
#include "util/TextConv.h"

namespace {

using namespace tv;

// Jet's dates: 100-01-01 to 9999-12-31 23:59:59; a parsed date always lies between them.
constexpr double kFirstDay = -657434;
constexpr double kLastDay = 2958466;

bool inDateRange(double serial) {
    return serial >= kFirstDay && serial < kLastDay;
}

void fromText(std::string_view text, std::string_view pattern) {
    for (DateOrder order : {DateOrder::YMD, DateOrder::MDY}) {
        if (const auto date = parseDate(text, order)) {
            fuzz::require(inDateRange(date->serial()));
            (void)FormatDate(*date, pattern);
            (void)ROCDate12(Variant(*date));
        }
    }
    const Variant value(text);
    (void)IsDate(value);
    (void)ROCToDate(value);
    fuzz::allowingVbErrors([&] { (void)Format(value, pattern); });
    std::string formatted;
    fuzz::allowingVbErrors([&] { (void)VxCkNum(text, pattern, formatted); });
}

void fromNumber(double number, std::string_view pattern) {
    if (!std::isfinite(number)) return;
    // A number beyond what the patterns can show is refused with Overflow.
    fuzz::allowingVbErrors([&] { (void)FormatNumber(number, pattern); });
    // A serial outside the date range is no date: the routines refuse it with a run-time error.
    fuzz::allowingVbErrors([&] { (void)FormatDate(VbDate(number), pattern); });
    fuzz::allowingVbErrors([&] { (void)generalDate(VbDate(number)); });
    fuzz::allowingVbErrors([&] { (void)Format(Variant(VbDate(number)), pattern); });
    fuzz::allowingVbErrors([&] { (void)Format(Variant(number), pattern); });
    fuzz::allowingVbErrors([&] { (void)ROCDate6(Variant(VbDate(number))); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string pattern = in.ConsumeRandomLengthString(32);
    if (in.ConsumeBool()) {
        fromNumber(in.ConsumeFloatingPoint<double>(), pattern);
    } else {
        fromText(in.ConsumeRemainingBytesAsString(), pattern);
    }
    return 0;
}
