/*
 * Works out the composer's counters by cutting the message just as a send with the same maximum
 * would, and hands the cut back with them.
 */
#include "message/SmsCounters.h"

#include "message/ExpansionLength.h"

namespace quillon {

void SmsCounters::SetSelection(int caret, int selectionLength)
{
    if (selectionLength == 0) {
        cursorPos = caret;
        charsSelected = 0;
    } else {
        cursorPos = 0;
        charsSelected = selectionLength;
    }
}

SmsCounters::Result SmsCounters::Compute(const SmsRecord& sms, int maxLength, int textLength, int caret,
                                         int selectionLength)
{
    Result result;
    const ExpansionLength headerLength(sms, sms.header);
    // A header as long as maxLength passes this quick test, but Split then refuses it, since a
    // part needs at least one character for text.
    if (maxLength < headerLength(0, 0)) {
        result.status = Status::HeaderTooLong;
        return result;
    }
    std::optional<SmsPartList> parts = sms.Split(maxLength);
    if (!parts) {
        result.status = Status::HeaderTooLong;
        return result;
    }

    SmsCounters& c = result.counters;
    c.maxLength = maxLength;
    c.charsTyped = textLength;
    c.SetSelection(caret, selectionLength);
    const int n = static_cast<int>(parts->size());
    c.smsCount = n;
    if (n > 0) {
        const SmsPart& last = parts->back();
        // Room left in the last part: a maximum of 160, a 10-character header and 100 body
        // characters leave 50.
        c.charsLeft = maxLength - headerLength(n, n) - static_cast<int>(last.end - last.start);
    } else {
        c.charsLeft = maxLength;
    }
    result.parts = std::move(*parts);
    return result;
}

} // namespace quillon
