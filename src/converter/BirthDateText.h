#pragma once

#include "common/OleDate.h"

#include <optional>
#include <string_view>

namespace quillon {

// A birth date as address books write it: day/month/year the Italian way (d/m/yy too, with "/", "." or
// "-"), or year-month-day as modern exports do. A time after the date is ignored.
class BirthDateText
{
public:
    static std::optional<OleDate> Parse(std::string_view text);
    // Two-digit years: 00-29 are this century's, 30-99 the last one's.
    static int FullYear(int year, int digits);
};

} // namespace quillon
