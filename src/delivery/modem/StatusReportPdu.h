#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct StatusReport
{
    enum class Outcome { Delivered, Pending, Failed };

    // TP-MR of the message part it reports on (0-255).
    int reference = -1;
    // Digits, "+" in front for an international number; empty for an alphanumeric address.
    std::string recipient;
    // TP-SCTS: when the service centre took the part, seconds since 1970 UTC.
    int64_t serviceCentreTime = 0;
    // TP-DT: when the part was delivered or the attempt ended, seconds since 1970 UTC.
    int64_t dischargeTime = 0;
    // TP-ST.
    int status = 0;
    // 0x00-0x1F done, 0x20-0x3F the centre still tries, 0x40 and above given up.
    Outcome outcome = Outcome::Pending;
};

// The SMS-STATUS-REPORT a modem passes on for a part sent with TP-SRR.
class StatusReportPdu
{
public:
    // hex: the PDU as +CDS or AT+CMGR gives it, the SMSC field first (a PDU without one, as some
    // modems give it, is read too); blanks around it are ignored. Nothing for anything that is not a
    // well-formed SMS-STATUS-REPORT.
    static std::optional<StatusReport> Decode(std::string_view hex);
};

} // namespace quillon
