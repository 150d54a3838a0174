#pragma once

#include <string>

namespace quillon {

class SmsRecord;

// The length of a template expanded with one record's data, for any part number and part count,
// without expanding it again. Only "<nofsms>" and "<subsms>" depend on them, and the digits put in
// their place can never make or break another placeholder, so the length is a fixed part plus the
// digits of the two numbers. No random number is drawn.
class ExpansionLength
{
public:
    ExpansionLength(const SmsRecord& sms, const std::string& tmpl, int charsLeft = 0);

    int operator()(int partNumber, int partCount) const
    {
        return m_fixed + m_countWords * decimalLength(partCount) + m_numberWords * decimalLength(partNumber);
    }

    static int decimalLength(int value);

private:
    int m_fixed = 0;
    int m_countWords = 0;
    int m_numberWords = 0;
};

} // namespace quillon
