#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// A date as a day count since 30 December 1899 (the fraction is the time of day), with a status.
// Before that day the whole days count backwards while the fraction still runs forwards through the
// day: -1.25 is 29 December 1899 at 06:00. Valid dates run from 1 January 100 to 31 December 9999.
struct OleDate
{
    enum class Status { Valid, Invalid, Null };

    double value = 0.0;
    Status status = Status::Valid;

    // An invalid date (value 0.0) when a part is out of range (year 100-9999, a real day of the month,
    // 00:00:00-23:59:59).
    static OleDate fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // Seconds since 1970 UTC, taken in local time.
    static OleDate fromUnixLocal(int64_t seconds);
    static OleDate null() { return OleDate{0.0, Status::Null}; }

    bool isValid() const { return status == Status::Valid; }

    // Broken-down parts, rounded to the second; false when the date is not valid or out of range.
    bool toParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    // strftime-like pattern with %d %m %Y %y %H %M %S and %%; %Y always has four digits. Empty for a
    // null or invalid date.
    std::string format(const char* pattern) const;

    bool operator==(const OleDate&) const = default;
};

} // namespace quillon
