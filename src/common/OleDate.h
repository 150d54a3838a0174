#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// A date as a day count since 30 December 1899 (the fraction is the time of day), with a status.
struct OleDate
{
    enum class Status { Valid, Invalid, Null };

    double value = 0.0;
    Status status = Status::Valid;

    static OleDate fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // Seconds since 1970 UTC, taken in local time.
    static OleDate fromUnixLocal(int64_t seconds);

    // Broken-down parts; false when the date is not valid or out of range.
    bool toParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    // strftime-like pattern with %d %m %Y %y %H %M %S; empty for a null or invalid date.
    std::string format(const char* pattern) const;

    bool operator==(const OleDate&) const = default;
};

} // namespace quillon
