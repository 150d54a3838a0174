#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// Writes the SMS-STATUS-REPORT a network sends back for a part that asked for one (3GPP TS 23.040
// 9.2.2.3), in the PDU-mode form of +CDS and AT+CMGR: the service centre field first.
class StatusReportEncoder
{
public:
    struct Report
    {
        std::string serviceCentre; // "+39..." or digits; empty: the octet 00
        int reference = 0;         // TP-MR of the part it reports on
        std::string recipient;     // TP-RA: "+" in front for an international number
        int64_t submitTime = 0;    // TP-SCTS, seconds since 1970 UTC
        int64_t dischargeTime = 0; // TP-DT
        int zoneMinutes = 0;       // both times are written in the local time of this offset
        int status = 0;            // TP-ST
    };

    // Upper-case hex.
    static std::string Encode(const Report& report);
    // The octets after the service centre field: the length +CDS and +CMGR give.
    static int TpduOctets(const std::string& hex);
    // The offset from UTC of the local time at a moment, in minutes.
    static int LocalZoneMinutes(int64_t time);
};

} // namespace quillon
