#include "MessageAssembler.h"

#include <algorithm>

namespace quillon {

namespace {

bool Joins(const ReceivedMessage& message, const ReceivedPart& part)
{
    if (part.concatReference < 0 || message.concatReference != part.concatReference ||
        message.concat16Bit != part.concat16Bit || message.partCount != part.concatCount ||
        message.number != part.number || message.complete)
        return false;
    return std::none_of(message.parts.begin(), message.parts.end(),
                        [&](const ReceivedPart& p) { return p.concatSequence == part.concatSequence; });
}

void Rebuild(ReceivedMessage& message)
{
    std::stable_sort(
        message.parts.begin(), message.parts.end(),
        [](const ReceivedPart& a, const ReceivedPart& b) { return a.concatSequence < b.concatSequence; });
    message.text.clear();
    message.statusReport = true;
    for (const auto& p : message.parts) {
        message.text += p.text;
        message.statusReport = message.statusReport && p.statusReport;
    }
    int expected = 1;
    for (const auto& p : message.parts)
        if (p.concatSequence == expected)
            ++expected;
    message.complete = expected == message.partCount + 1;
}

} // namespace

size_t MessageAssembler::Add(const ReceivedPart& part)
{
    for (size_t i = m_messages.size(); i-- > 0;) {
        if (Joins(m_messages[i], part)) {
            m_messages[i].parts.push_back(part);
            Rebuild(m_messages[i]);
            return i;
        }
    }
    ReceivedMessage message;
    message.number = part.number;
    message.concatReference = part.concatReference;
    message.concat16Bit = part.concat16Bit;
    message.partCount = part.concatReference < 0 ? 1 : part.concatCount;
    message.alphabet = part.alphabet;
    message.validity = part.validity;
    message.validityMinutes = part.validityMinutes;
    message.parts.push_back(part);
    Rebuild(message);
    m_messages.push_back(message);
    return m_messages.size() - 1;
}

} // namespace quillon
