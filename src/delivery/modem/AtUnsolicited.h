#pragma once

#include <string>

namespace quillon {

// A line the modem sent on its own: a report (+CDS, +CDSI), a received message (+CMTI, +CMT), RING, a
// registration change (+CREG) and the like.
struct AtUnsolicited
{
    std::string line;
    // The second line of a two-line result (+CDS, +CMT, +CBM: the PDU); empty for the others.
    std::string pdu;

    bool operator==(const AtUnsolicited&) const = default;
};

} // namespace quillon
