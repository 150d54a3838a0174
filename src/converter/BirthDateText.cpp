/*
 * Reads a birth date in two steps: splitNumbers cuts the text into three numbers and records how
 * many digits each had, then Parse uses those counts to tell year-first from day-first order.
 * OleDate::fromParts builds the date and isValid has the last word, so a failure at either step
 * gives no date.
 */
#include "converter/BirthDateText.h"

#include <array>

namespace quillon {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Up to three runs of digits split by one separator each; the count of digits of each run.
bool splitNumbers(std::string_view text, std::array<int, 3>& values, std::array<int, 3>& digits,
                  char& separator)
{
    size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= text.size())
                return false;
            const char sep = text[i];
            if (sep != '/' && sep != '.' && sep != '-')
                return false;
            if (part == 1)
                separator = sep;
            else if (sep != separator)
                return false;
            ++i;
        }
        int value = 0;
        int count = 0;
        // Five digits are enough to show that a run is too long: a sixth stays unread and fails as
        // a separator or as leftover text, and a five-digit run fails the length checks in Parse.
        while (i < text.size() && isDigit(text[i]) && count < 5) {
            value = value * 10 + (text[i] - '0');
            ++count;
            ++i;
        }
        if (count == 0)
            return false;
        values[part] = value;
        digits[part] = count;
    }
    return i == text.size();
}

} // namespace

int BirthDateText::FullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<OleDate> BirthDateText::Parse(std::string_view text)
{
    // Leading blanks go first, or the cut below would leave nothing.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The date part only: what follows a space or an ISO "T" is a time.
    const size_t end = text.find_first_of(" \tT");
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    std::array<int, 3> values{};
    std::array<int, 3> digits{};
    char separator = 0;
    if (!splitNumbers(text, values, digits, separator))
        return std::nullopt;
    int year;
    int month;
    int day;
    // Four leading digits mean year first: "1981-03-05" and "5/3/81" both give 5 March 1981.
    if (digits[0] == 4) {
        year = values[0];
        month = values[1];
        day = values[2];
        if (digits[1] > 2 || digits[2] > 2)
            return std::nullopt;
    } else {
        if (digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4))
            return std::nullopt;
        day = values[0];
        month = values[1];
        year = FullYear(values[2], digits[2]);
    }
    const OleDate date = OleDate::fromParts(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace quillon
