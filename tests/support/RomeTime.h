#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace quillon::test {

// Message times as a user in Italy sees them; CTest sets the same zone, this also holds when the
// test program is run by hand.
inline void useRomeTime()
{
    static const bool done = [] {
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        return true;
    }();
    (void)done;
}

// Seconds since 1970 UTC of a local date and time.
inline int32_t romeTime(int year, int month, int day, int hour, int minute)
{
    useRomeTime();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&tm));
}

} // namespace quillon::test
