#pragma once

#include "contact/MobileNumber.h"
#include "message/SmsRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct SubmitSettings
{
    // "+393492000200" or national digits (blanks are skipped); empty: the modem's own (SMSC octet 00).
    std::string serviceCentre;
    // Relative validity period, rounded up to the next period TP-VP can code (5 minutes to 63 weeks);
    // 0 or less: none.
    int validityMinutes = 4 * 24 * 60;
    // TP-SRR: a status report for every part.
    bool statusReport = false;
    // The 8-bit reference of the concatenation header; the caller counts it from one message to the next.
    uint8_t concatReference = 0;
};

struct SubmitPart
{
    // The whole PDU in upper-case hex, the SMSC field first, as AT+CMGS takes it.
    std::string hex;
    // The length AT+CMGS=<n> wants: the octets after the SMSC field.
    int tpduOctets = 0;
};

// SMS-SUBMIT PDUs of a text, one a part, as a GSM modem sends them in PDU mode.
class SmsSubmitPdu
{
public:
    // The number is international (type 0x91: intpref, oppref and numero) when intpref is not empty,
    // national (0x81: oppref and numero) otherwise. The text (Windows-1252) goes in GSM 7-bit when every
    // character has a 7-bit form, else in UCS-2, cut where Split cuts it; several parts carry an 8-bit
    // concatenation header (05 00 03 reference count sequence). Nothing for an empty text, a number or
    // service centre with anything but digits (or none, or more than 20), or more than 255 parts.
    static std::vector<SubmitPart> Encode(std::string_view text, const MobileNumber& to,
                                          const SubmitSettings& settings);
    // Where the text is cut: the phone network's count, the one the compose page shows.
    static SmsPartList Split(std::string_view text);
    // The TP-VP octet of a relative validity period (minutes above 0).
    static uint8_t ValidityOctet(int minutes);
};

} // namespace quillon
