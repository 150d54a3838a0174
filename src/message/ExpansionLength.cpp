#include "message/ExpansionLength.h"

#include "message/Placeholders.h"
#include "message/SmsRecord.h"

#include <cstdint>

namespace quillon {

ExpansionLength::ExpansionLength(const SmsRecord& sms, const std::string& tmpl, int charsLeft)
{
    std::string s = tmpl;
    Placeholders::ExpandRecordFields(sms, s, charsLeft);
    // One digit stands in for each number: any digits keep the later steps' matches the same.
    m_countWords = ReplaceIgnoringCase(s, "<nofsms>", "0", true);
    m_numberWords = ReplaceIgnoringCase(s, "<subsms>", "0", true);
    Placeholders::ExpandTimeAndRandom(sms, s, false);
    m_fixed = static_cast<int>(s.size()) - m_countWords - m_numberWords;
}

int ExpansionLength::decimalLength(int value)
{
    int64_t v = value;
    int length = 1;
    if (v < 0) {
        ++length;
        v = -v;
    }
    while (v >= 10) {
        v /= 10;
        ++length;
    }
    return length;
}

} // namespace quillon
