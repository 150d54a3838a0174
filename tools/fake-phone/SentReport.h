#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// A status report the fake network produced for a part that asked for one, and where it went.
struct SentReport
{
    // Unsolicited: +CDS (AT+CNMI <ds> 1); Stored: kept for AT+CMGR and announced with +CDSI (<ds> 2);
    // Dropped: <ds> 0, or the report storage was full.
    enum class Route { Unsolicited, Stored, Dropped };

    int part = 0;      // the index of the part (ReceivedPart::index)
    int reference = 0; // its TP-MR, the one +CMGS answered
    int status = 0;    // TP-ST
    std::string hex;   // the PDU, service centre field first
    int tpduOctets = 0;
    int64_t submitTime = 0;    // TP-SCTS, seconds since 1970 UTC
    int64_t dischargeTime = 0; // TP-DT
    Route route = Route::Dropped;
    int storedIndex = -1; // for Stored: the index of AT+CMGR
};

} // namespace quillon
