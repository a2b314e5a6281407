#include "runtime/DateSql.h"

#include <map>

#include "runtime/Format.h"
#include "runtime/Globals.h"
#include "runtime/Guard.h"
#include "runtime/VbString.h"

namespace tv {
namespace {

std::string two(int value) {
    return FormatNumber(value, "00");
}
std::string rocYear(VbDate date) {
    return two(date.year() - 1911);
}

// The format names DBDateDisp knows, each with how it joins the parts.
using Builder = std::string (*)(VbDate);
const std::map<std::string, Builder>& displayFormats() {
    static const std::map<std::string, Builder> kFormats = {
        {"CCMMDD", [](VbDate d) { return rocYear(d) + two(d.month()) + two(d.day()); }},
        {"YYYY/MM", [](VbDate d) { return FormatDate(d, "YYYY/MM"); }},
        {"YYMMDD", [](VbDate d) { return FormatDate(d, "YYMMDD"); }},
        {"CC/MM/DD",
         [](VbDate d) { return rocYear(d) + gDateSep + two(d.month()) + gDateSep + two(d.day()); }},
        {"YYYY/MM/DD",
         [](VbDate d) {
             return FormatNumber(d.year(), "0000") + gDateSep + two(d.month()) + gDateSep +
                    two(d.day());
         }},
        {"YY/MM/DD",
         [](VbDate d) {
             return Right(std::to_string(d.year()), 2) + gDateSep + two(d.month()) + gDateSep +
                    two(d.day());
         }},
    };
    return kFormats;
}

// The ROC routines: the date argument defaults to now.
std::string rocDate(const char* tag, const Variant& date, Builder build) {
    return guarded<std::string>(tag, "",
                                [&] { return build(date.isEmpty() ? Now() : date.toDate()); });
}

std::string rocShort(VbDate d) {
    return rocYear(d) + FormatDate(d, "MMDD");
}

std::string quoted(const Variant& value) {
    return "'" + Trim(Replace(value.text(), "'", "''")) + "'";
}

}  // namespace

std::string DBDateDisp(const Variant& value, const Variant& format) {
    return guarded<std::string>("DBDateDisp", "", [&] {
        if (!IsDate(value)) return std::string();
        const VbDate source = value.toDate();
        const VbDate date = VbDate::fromParts(source.year(), source.month(), source.day());
        const std::string name = format.isEmpty() ? gCalendar : format.str();
        const auto& formats = displayFormats();
        const auto it = formats.find(name);
        return it != formats.end() ? it->second(date) : FormatDate(date, name);
    });
}

std::string DBDateSave(const Variant& text) {
    return guarded<std::string>("DBDateSave", "", [&] {
        const std::string raw = text.text();
        const std::string trimmed = Trim(raw);
        auto ifDate = [](const std::string& candidate) {
            return IsDate(Variant(candidate)) ? candidate : std::string();
        };
        if (gCalendar == "CC/MM/DD") {
            if (Len(raw) != 8) return std::string();
            // The year keeps any fraction, so ".5/03/05" gives the no-date "1911.5/03/05".
            const std::string year = doubleText(Val(Left(trimmed, 2)) + 1911);
            return ifDate(year + "/" + Mid(trimmed, 4, 2) + "/" + Right(trimmed, 2));
        }
        if (gCalendar == "YYYY/MM/DD") return Len(raw) == 10 ? ifDate(trimmed) : std::string();
        return ifDate("20" + trimmed);
    });
}

std::string dateAddSep(const Variant& digits) {
    return guarded<std::string>("dateAddSep", "", [&] {
        const std::string text = digits.text();
        if (InStr(text, gDateSep) > 0) return text;
        switch (Len(text)) {
            case 6:
                return Left(text, 2) + gDateSep + Mid(text, 3, 2) + gDateSep + Right(text, 2);
            case 8:
                return Left(text, 4) + gDateSep + Mid(text, 5, 2) + gDateSep + Right(text, 2);
            default:
                return std::string();
        }
    });
}

std::string QuotDate(const Variant& value, const Variant& provider) {
    return guarded<std::string>("QuotDate", "", [&] {
        if (!IsDate(value)) return std::string("NULL");
        const std::string t = FormatDate(value.toDate(), "YYYY/MM/DD hh:mm:ss");
        if (gDateQuote == "TO_DATE" || (!provider.isEmpty() && provider.text() == "MSDAORA"))
            return "TO_DATE('" + t + "','YYYY/MM/DD HH24:MI:SS')";
        return gDateQuote + t + gDateQuote;
    });
}

std::string ROCSDate(const Variant& date) {
    return rocDate("ROCSDate", date, rocShort);
}
std::string ROCDate6(const Variant& date) {
    return rocDate("ROCDate6", date, rocShort);
}

std::string ROCDate8(const Variant& date) {
    return rocDate("ROCDate8", date,
                   [](VbDate d) { return rocYear(d) + "/" + FormatDate(d, "MM/DD"); });
}

std::string ROCDate12(const Variant& date) {
    if (date.isNull()) return "  年  月  日";
    return rocDate("ROCDate12", date,
                   [](VbDate d) { return rocYear(d) + "年" + FormatDate(d, "MM月DD日"); });
}

std::string QuotStr(const Variant& value) {
    std::string result;
    ignoreErrors([&] { result = quoted(value); });
    return result;
}

Variant QuotStrV(const Variant& value) {
    return Variant(QuotStr(value));
}

}  // namespace tv
