#pragma once

#include "delivery/DeliveryReport.h"

#include <string>

namespace quillon {

// A status report's TP-Status (3GPP TS 23.040, 9.2.3.15), as a modem passes it on and as ModemManager
// gives it for a message's delivery state: what became of the part, and why in Italian when it failed.
class NetworkDeliveryStatus
{
public:
    // 0x00-0x1F delivered, 0x20-0x3F the centre is still trying, anything else given up.
    static DeliveryReport::State StateOf(int status);
    // Empty for a delivered or pending part.
    static std::string ReasonOf(int status);
};

} // namespace quillon
