#include "common/OleDate.h"

#include <cmath>
#include <ctime>

namespace quillon {

namespace {

constexpr double kMinValue = -657434.0; // 1 January 100
constexpr double kEndValue = 2958466.0; // 1 January 10000
constexpr double kHalfSecond = 1.0 / 172800.0;

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

const int64_t kEpochDays = daysFromCivil(1899, 12, 30);

void appendNumber(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

} // namespace

OleDate OleDate::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return OleDate{0.0, Status::Invalid};
    const int64_t days = daysFromCivil(year, month, day) - kEpochDays;
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    return OleDate{days >= 0 ? days + time : days - time, Status::Valid};
}

OleDate OleDate::fromUnixLocal(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0)
        return OleDate{0.0, Status::Invalid};
#else
    if (!localtime_r(&t, &tm))
        return OleDate{0.0, Status::Invalid};
#endif
    // A leap second has no place in a day count.
    return fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

bool OleDate::toParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const
{
    if (status != Status::Valid || !(value >= kMinValue && value < kEndValue))
        return false;
    // Round to the nearest second away from zero: the whole days count from zero in both directions.
    const double rounded = value + (value > 0.0 ? kHalfSecond : -kHalfSecond);
    const auto days = static_cast<int64_t>(rounded);
    const double magnitude = std::fabs(rounded);
    auto secs = static_cast<int>((magnitude - std::floor(magnitude)) * 86400.0);
    if (secs > 86399)
        secs = 86399;
    civilFromDays(days + kEpochDays, year, month, day);
    if (year > 9999)
        return false;
    hour = secs / 3600;
    minute = secs / 60 % 60;
    second = secs % 60;
    return true;
}

std::string OleDate::format(const char* pattern) const
{
    int year, month, day, hour, minute, second;
    if (!pattern || !toParts(year, month, day, hour, minute, second))
        return {};
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'd':
            appendNumber(out, day, 2);
            break;
        case 'm':
            appendNumber(out, month, 2);
            break;
        case 'Y':
            appendNumber(out, year, 4);
            break;
        case 'y':
            appendNumber(out, year % 100, 2);
            break;
        case 'H':
            appendNumber(out, hour, 2);
            break;
        case 'M':
            appendNumber(out, minute, 2);
            break;
        case 'S':
            appendNumber(out, second, 2);
            break;
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}

} // namespace quillon
