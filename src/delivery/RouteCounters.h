#pragma once

#include "delivery/RouteCapabilities.h"
#include "message/SmsCounters.h"
#include "message/SmsRecord.h"

#include <string_view>

namespace quillon {

// The parts and counters of a message as a route counts it. A route that takes Windows-1252 parts
// without concatenating them gets the program's own splitting, numbered headers included; a phone
// network route (GSM 03.38 7-bit, else UCS-2) carries the body as one concatenated message: 160
// septets or 70 UCS-2 characters in one part, 153 or 67 a part beyond, an extension character
// counting two septets and never cut in half.
class RouteCounters
{
public:
    // How a phone network counts one body (Windows-1252).
    struct NetworkCount
    {
        bool ucs2 = false;
        // Septets, or UCS-2 characters.
        int units = 0;
        // Units a part holds: one part's, or a part's of several.
        int partCapacity = 0;
        // Units left in the last part.
        int unitsLeft = 0;
        // Positions into the body.
        SmsPartList parts;
    };

    static NetworkCount CountForNetwork(std::string_view body);
    // Septets a Windows-1252 byte takes in GSM 7-bit: 1, 2 for the extension table, 0 when it has none.
    static int Septets(unsigned char byte);

    static SmsCounters::Result Compute(const SmsRecord& sms, const RouteCapabilities& caps, int textLength,
                                       int caret, int selectionLength);
    // The parts of the message's body (empty when it cannot be cut: a header too long).
    static SmsPartList Parts(const SmsRecord& sms, const RouteCapabilities& caps);
    // The message goes in one part.
    static bool Fits(const SmsRecord& sms, const RouteCapabilities& caps);

private:
    static bool countsForNetwork(const RouteCapabilities& caps);
};

} // namespace quillon
