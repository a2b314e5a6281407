#pragma once
// A local wall-clock date and time with no time zone, held as VB holds it:
// days since 1899-12-30, the fraction being the time of day.

#include <compare>
#include <cstdint>
#include <functional>

namespace tv {

class VbDate {
  public:
    constexpr VbDate() = default;
    constexpr explicit VbDate(double serial) : serial_(serial) {}

    // Overflowing months and days carry into the next unit, as DateSerial does.
    static VbDate fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);
    static bool validParts(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0);

    double serial() const { return serial_; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    // Sunday = 0 … Saturday = 6.
    int weekday() const;
    bool hasTime() const;
    VbDate dateOnly() const;

    VbDate addDays(int64_t days) const;
    // The day is clamped to the last day of the resulting month (Jan 31 + 1 month = Feb 28/29).
    VbDate addMonths(int months) const;

    static int daysInMonth(int year, int month);
    // Whether a serial lies in the years 100–9999, the only dates the run time holds.
    static bool inRange(double serial);

    struct Parts {
        int year, month, day, hour, minute, second;
    };
    // All parts at once, for a caller that needs several of them.
    Parts parts() const;

    auto operator<=>(const VbDate&) const = default;

  private:
    double serial_ = 0;
};

// The clock of the program; tests replace it so that nothing depends on today.
using Clock = std::function<VbDate()>;
VbDate Now();
VbDate Today();
void setClock(Clock clock);  // empty clock = the system's local wall clock

}  // namespace tv
