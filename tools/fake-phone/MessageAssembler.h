#pragma once

#include "ReceivedMessage.h"

#include <vector>

namespace quillon {

// Joins the parts of concatenated messages. A part goes to the latest unfinished message of the same
// number, reference and part count that still lacks its sequence number; a part seen again (a resend
// after a lost answer) therefore shows as a second, unfinished message rather than vanishing.
class MessageAssembler
{
public:
    // Returns the index of the message the part went to.
    size_t Add(const ReceivedPart& part);
    const std::vector<ReceivedMessage>& Messages() const { return m_messages; }

private:
    std::vector<ReceivedMessage> m_messages;
};

} // namespace quillon
