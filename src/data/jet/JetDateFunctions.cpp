// VB's date functions as Jet queries call them.

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/jet/JetFunctions.h"
#include "data/jet/JetLexer.h"
#include "runtime/VbError.h"

namespace tv::jet {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Whole days since 1899-12-30 and the seconds into the day. A VB date before 1899-12-30 keeps
// its time as a positive fraction behind the minus sign (-1.25 is 1899-12-29 06:00), so
// calendar arithmetic goes through these two numbers, never through the serial directly.
int64_t dayNumber(VbDate d) {
    return std::llround(VbDate::fromParts(d.year(), d.month(), d.day()).serial());
}

int64_t totalSeconds(VbDate d) {
    return dayNumber(d) * kSecondsPerDay + d.hour() * 3600 + d.minute() * 60 + d.second();
}

VbDate checkedDate(VbDate d) {
    if (d.year() < 100 || d.year() > 9999) raise(err::kInvalidCall);
    return d;
}

VbDate fromTotalSeconds(int64_t seconds) {
    const int64_t day = floorDiv(seconds, kSecondsPerDay);
    const double fraction = static_cast<double>(seconds - day * kSecondsPerDay) / kSecondsPerDay;
    const double serial = static_cast<double>(day);
    return checkedDate(VbDate(day >= 0 ? serial + fraction : serial - fraction));
}

enum class Unit { Year, Quarter, Month, Day, Weekday, Week, Hour, Minute, Second };

struct Interval {
    std::string_view code;
    Unit unit;
    int64_t seconds;  // length of one unit when it is a fixed one
};

constexpr Interval kIntervals[] = {
    {"yyyy", Unit::Year, 0},
    {"q", Unit::Quarter, 0},
    {"m", Unit::Month, 0},
    {"y", Unit::Day, kSecondsPerDay},
    {"d", Unit::Day, kSecondsPerDay},
    {"w", Unit::Weekday, kSecondsPerDay},
    {"ww", Unit::Week, 7 * kSecondsPerDay},
    {"h", Unit::Hour, 3600},
    {"n", Unit::Minute, 60},
    {"s", Unit::Second, 1},
};

const Interval& interval(const Variant& v) {
    const std::string code = v.str();
    const auto it = std::find_if(std::begin(kIntervals), std::end(kIntervals),
                                 [&](const Interval& i) { return equalsNoCase(i.code, code); });
    if (it == std::end(kIntervals)) raise(err::kInvalidCall);
    return *it;
}

int64_t monthsPerUnit(Unit unit) {
    return unit == Unit::Year ? 12 : unit == Unit::Quarter ? 3 : 1;
}

// vbUseSystemDayOfWeek (0) is Sunday here, as on the stores' systems.
int64_t firstDayOfWeek(Args a, size_t index) {
    const int64_t first = index < a.size() ? a[index].toLong() : 1;
    if (first < 0 || first > 7) raise(err::kInvalidCall);
    return first == 0 ? 1 : first;
}

// DateAdd(interval, number, date): months clamp to the month's last day; a fractional number
// is rounded first.
Variant fnDateAdd(Args a) {
    if (a[2].isNull()) return nullValue();
    const Interval& unit = interval(a[0]);
    // Any count beyond ten thousand years of seconds leaves the dates; refused before rounding.
    const double count = a[1].toDouble();
    if (!(std::fabs(count) < 1e12)) raise(err::kOverflow);
    const int64_t n = roundBankers(count);
    const VbDate date = a[2].toDate();
    if (unit.seconds != 0) return Variant(fromTotalSeconds(totalSeconds(date) + n * unit.seconds));
    const int64_t months = n * monthsPerUnit(unit.unit);
    if (std::llabs(months) > 12 * 10000) raise(err::kInvalidCall);
    return Variant(checkedDate(date.addMonths(static_cast<int>(months))));
}

int64_t monthIndex(VbDate d) {
    return d.year() * 12LL + d.month() - 1;
}

// DateDiff(interval, date1, date2 [, firstdayofweek]): the number of unit boundaries crossed.
Variant fnDateDiff(Args a) {
    if (a[1].isNull() || a[2].isNull()) return nullValue();
    const Interval& unit = interval(a[0]);
    const VbDate from = a[1].toDate();
    const VbDate to = a[2].toDate();
    const int64_t days = dayNumber(to) - dayNumber(from);
    const int64_t weekShift = 7 - firstDayOfWeek(a, 3);  // day 0, 1899-12-30, is a Saturday
    switch (unit.unit) {
        case Unit::Year:
            return Variant(static_cast<int64_t>(to.year() - from.year()));
        case Unit::Quarter:
            return Variant(monthIndex(to) / 3 - monthIndex(from) / 3);
        case Unit::Month:
            return Variant(monthIndex(to) - monthIndex(from));
        case Unit::Day:
            return Variant(days);
        case Unit::Weekday:
            return Variant(days / 7);
        case Unit::Week:
            return Variant(floorDiv(dayNumber(to) + weekShift, 7) -
                           floorDiv(dayNumber(from) + weekShift, 7));
        default:
            return Variant(floorDiv(totalSeconds(to), unit.seconds) -
                           floorDiv(totalSeconds(from), unit.seconds));
    }
}

int integerArg(const Variant& v) {
    const int64_t n = v.toLong();
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) {
        raise(err::kOverflow);
    }
    return static_cast<int>(n);
}

// DateSerial(year, month, day): months and days outside their range carry over; years 0-29
// are 2000-2029 and 30-99 are 1930-1999.
Variant fnDateSerial(Args a) {
    int year = integerArg(a[0]);
    if (year >= 0 && year <= 99) year += year < 30 ? 2000 : 1900;
    return Variant(checkedDate(VbDate::fromParts(year, integerArg(a[1]), integerArg(a[2]))));
}

// Weekday(date [, firstdayofweek]): 1 for the first day of the week (Sunday by default).
Variant fnWeekday(Args a) {
    if (a[0].isNull()) return nullValue();
    const int64_t first = firstDayOfWeek(a, 1);
    const int64_t sundayBased = a[0].toDate().weekday();
    return Variant((sundayBased - (first - 1) + 7) % 7 + 1);
}

template <int (VbDate::*Part)() const>
Variant datePart(Args a) {
    if (a[0].isNull()) return nullValue();
    return Variant(static_cast<int64_t>((a[0].toDate().*Part)()));
}

int64_t weekStart(int64_t day, int64_t firstDay) {
    const int64_t sundayBased = ((day + 6) % 7 + 7) % 7;  // day 0, 1899-12-30, is a Saturday
    return day - ((sundayBased - (firstDay - 1) + 7) % 7);
}

// The first day of week 1 of a year: vbFirstJan1 (0 or 1), vbFirstFourDays (2),
// vbFirstFullWeek (3).
int64_t firstWeekStart(int year, int64_t firstDay, int64_t rule) {
    const int64_t jan1 = dayNumber(VbDate::fromParts(year, 1, 1));
    const int64_t start = weekStart(jan1, firstDay);
    switch (rule) {
        case 0:
        case 1:
            return start;
        case 2:
            return jan1 - start <= 3 ? start : start + 7;
        case 3:
            return start == jan1 ? start : start + 7;
    }
    raise(err::kInvalidCall);
}

// DatePart(interval, date [, firstdayofweek [, firstweekofyear]]); a day before week 1 belongs
// to the last week of the year before.
Variant fnDatePart(Args a) {
    if (a[1].isNull()) return nullValue();
    const Interval& unit = interval(a[0]);
    const VbDate date = a[1].toDate();
    const int64_t firstDay = firstDayOfWeek(a, 2);
    const int64_t rule = a.size() > 3 ? a[3].toLong() : 1;
    const int64_t day = dayNumber(date);
    switch (unit.unit) {
        case Unit::Year:
            return Variant(static_cast<int64_t>(date.year()));
        case Unit::Quarter:
            return Variant(static_cast<int64_t>((date.month() - 1) / 3 + 1));
        case Unit::Month:
            return Variant(static_cast<int64_t>(date.month()));
        case Unit::Day:
            if (unit.code == "y")
                return Variant(day - dayNumber(VbDate::fromParts(date.year(), 1, 1)) + 1);
            return Variant(static_cast<int64_t>(date.day()));
        case Unit::Weekday:
            return Variant((day - weekStart(day, firstDay)) + 1);
        case Unit::Week: {
            int64_t start = firstWeekStart(date.year(), firstDay, rule);
            if (day < start) start = firstWeekStart(date.year() - 1, firstDay, rule);
            return Variant(floorDiv(day - start, 7) + 1);
        }
        case Unit::Hour:
            return Variant(static_cast<int64_t>(date.hour()));
        case Unit::Minute:
            return Variant(static_cast<int64_t>(date.minute()));
        case Unit::Second:
            return Variant(static_cast<int64_t>(date.second()));
    }
    raise(err::kInvalidCall);
}

VbDate timeOfDay(VbDate d) {
    return VbDate((d.hour() * 3600 + d.minute() * 60 + d.second()) /
                  static_cast<double>(kSecondsPerDay));
}

Variant fnDateValue(Args a) {
    if (a[0].isNull()) return nullValue();
    const VbDate d = a[0].toDate();
    return Variant(VbDate::fromParts(d.year(), d.month(), d.day()));
}

Variant fnTimeValue(Args a) {
    if (a[0].isNull()) return nullValue();
    return Variant(timeOfDay(a[0].toDate()));
}

Variant fnNow(Args) {
    return Variant(Now());
}
Variant fnDate(Args) {
    return Variant(Today());
}
Variant fnTime(Args) {
    return Variant(timeOfDay(Now()));
}
Variant fnCDate(Args a) {
    return Variant(a[0].toDate());
}

constexpr FunctionSpec kDateFunctions[] = {
    {"Now", "jet_now", 0, 0, fnNow, false},
    {"Date", "jet_date", 0, 0, fnDate, false},
    {"Time", "jet_time", 0, 0, fnTime, false},
    {"CDate", "jet_cdate", 1, 1, fnCDate},
    {"Year", "jet_year", 1, 1, datePart<&VbDate::year>},
    {"Month", "jet_month", 1, 1, datePart<&VbDate::month>},
    {"Day", "jet_day", 1, 1, datePart<&VbDate::day>},
    {"Hour", "jet_hour", 1, 1, datePart<&VbDate::hour>},
    {"Minute", "jet_minute", 1, 1, datePart<&VbDate::minute>},
    {"Second", "jet_second", 1, 1, datePart<&VbDate::second>},
    {"Weekday", "jet_weekday", 1, 2, fnWeekday},
    {"DateAdd", "jet_dateadd", 3, 3, fnDateAdd},
    {"DateDiff", "jet_datediff", 3, 4, fnDateDiff},
    {"DateSerial", "jet_dateserial", 3, 3, fnDateSerial},
    {"DatePart", "jet_datepart", 2, 4, fnDatePart},
    {"DateValue", "jet_datevalue", 1, 1, fnDateValue},
    {"TimeValue", "jet_timevalue", 1, 1, fnTimeValue},
};

}  // namespace

std::span<const FunctionSpec> dateFunctions() {
    return kDateFunctions;
}

}  // namespace tv::jet
