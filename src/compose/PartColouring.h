#pragma once

#include "message/SmsRecord.h"

#include <vector>

namespace quillon {

// How the composer colours a text cut into parts: the whole text in the first colour, and, when the
// parts are told apart, every second part (the 2nd, 4th, ...) in the second colour. Part positions are
// positions in the body (text and signature); what lies beyond the text is left out.
class PartColouring
{
public:
    // A stretch of text [start, end).
    struct Range
    {
        int start = 0;
        int end = 0;
        bool operator==(const Range&) const = default;
    };

    // The stretches in the second colour, in text order, each within [0, textLength) and none empty.
    static std::vector<Range> SecondColourRanges(const SmsPartList& parts, int textLength);
    // With splitting off only the first part could go: the rest of the text, from the second part on
    // (none when it all fits or the rest lies in the signature).
    static std::vector<Range> BeyondFirstPart(const SmsPartList& parts, int textLength);
};

} // namespace quillon
