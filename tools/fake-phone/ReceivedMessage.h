#pragma once

#include "ReceivedPart.h"

#include <string>
#include <vector>

namespace quillon {

// A whole message as its recipient would see it: the parts the phone took, joined by their
// concatenation reference and sequence (3GPP TS 23.040 9.2.3.24.1). A part without a concatenation
// element is a message of its own.
struct ReceivedMessage
{
    std::string number; // "+" in front for an international number
    std::string text;   // UTF-8: the parts there are, in sequence order
    int partCount = 1;  // the parts it says it has
    int concatReference = -1;
    bool concat16Bit = false;
    ReceivedPart::Alphabet alphabet = ReceivedPart::Alphabet::Gsm7; // of its first part
    ReceivedPart::Validity validity = ReceivedPart::Validity::None;
    int validityMinutes = -1;
    bool statusReport = false;       // asked by every part
    bool complete = true;            // every sequence number from 1 to partCount came
    std::vector<ReceivedPart> parts; // in sequence order
};

} // namespace quillon
