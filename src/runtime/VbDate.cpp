#include "runtime/VbDate.h"

#include <cmath>
#include <ctime>

#include "runtime/VbError.h"

namespace tv {
namespace {

// Days from the civil count's origin (0000-03-01) to 1899-12-30.
constexpr int64_t kEpochOffset = 693899;

// Days since 1899-12-30 of a proleptic Gregorian date (month 1–12).
int64_t serialFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - kEpochOffset;
}

void civilFromSerial(int64_t serial, int& year, int& month, int& day) {
    const int64_t z = serial + kEpochOffset;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// VB keeps negative dates as a negative day with a positive time fraction.
double serialOf(int64_t days, double dayFraction) {
    return days >= 0 ? static_cast<double>(days) + dayFraction
                     : static_cast<double>(days) - dayFraction;
}

Clock& clockSlot() {
    static Clock clock;
    return clock;
}

}  // namespace

VbDate VbDate::fromParts(int year, int month, int day, int hour, int minute, int second) {
    const int64_t months = static_cast<int64_t>(year) * 12 + (month - 1);
    const int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int64_t m = months - y * 12 + 1;
    int64_t days = serialFromCivil(y, m, 1) + (day - 1);
    int64_t seconds = static_cast<int64_t>(hour) * 3600 + minute * 60 + second;
    const int64_t dayShift = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    days += dayShift;
    seconds -= dayShift * 86400;
    return VbDate(serialOf(days, static_cast<double>(seconds) / 86400.0));
}

bool VbDate::validParts(int year, int month, int day, int hour, int minute, int second) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 &&
           minute < 60 && second >= 0 && second < 60;
}

int VbDate::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

bool VbDate::inRange(double serial) {
    // 100-01-01 and the day after 9999-12-31.
    return serial > -657435.0 && serial < 2958466.0;
}

VbDate::Parts VbDate::parts() const {
    // A serial outside the years 100–9999 is no date; VB refuses it with Overflow.
    if (!inRange(serial_)) raise(err::kOverflow);
    double whole = std::trunc(serial_);
    int64_t seconds = std::llround(std::fabs(serial_ - whole) * 86400.0);
    int64_t days = static_cast<int64_t>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += serial_ >= 0 ? 1 : -1;
    }
    Parts p{};
    civilFromSerial(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

int VbDate::year() const {
    return parts().year;
}
int VbDate::month() const {
    return parts().month;
}
int VbDate::day() const {
    return parts().day;
}
int VbDate::hour() const {
    return parts().hour;
}
int VbDate::minute() const {
    return parts().minute;
}
int VbDate::second() const {
    return parts().second;
}

int VbDate::weekday() const {
    const Parts p = parts();
    const int64_t days = serialFromCivil(p.year, p.month, p.day);
    // 1899-12-30 was a Saturday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

bool VbDate::hasTime() const {
    const Parts p = parts();
    return p.hour != 0 || p.minute != 0 || p.second != 0;
}

VbDate VbDate::dateOnly() const {
    const Parts p = parts();
    return fromParts(p.year, p.month, p.day);
}

VbDate VbDate::addDays(int64_t days) const {
    const Parts p = parts();
    return fromParts(p.year, p.month, p.day + static_cast<int>(days), p.hour, p.minute, p.second);
}

VbDate VbDate::addMonths(int months) const {
    const Parts p = parts();
    const int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
    const int year = static_cast<int>(total / 12);
    const int month = static_cast<int>(total % 12) + 1;
    const int day = std::min(p.day, daysInMonth(year, month));
    return fromParts(year, month, day, p.hour, p.minute, p.second);
}

VbDate Now() {
    if (clockSlot()) return clockSlot()();
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return VbDate::fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
}

VbDate Today() {
    return Now().dateOnly();
}

void setClock(Clock clock) {
    clockSlot() = std::move(clock);
}

}  // namespace tv
