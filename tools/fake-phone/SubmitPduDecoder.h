#pragma once

#include "ReceivedPart.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Reads an SMS-SUBMIT as AT+CMGS carries it in PDU mode (3GPP TS 27.005 3.5.1: the service centre
// field, then the TPDU of TS 23.040 9.2.2.2, text per TS 23.038). Strict about the layout, so that a
// faulty encoder is caught: every length must agree with the octets there are.
class SubmitPduDecoder
{
public:
    // hex: the PDU as written after the prompt. Fills the PDU's own fields of a ReceivedPart; on a PDU
    // it cannot read, nothing, with the reason in error.
    static std::optional<ReceivedPart> Decode(std::string_view hex, std::string& error);

    // Minutes of a relative TP-VP octet (23.040 9.2.3.12.1).
    static int RelativeValidityMinutes(int octet);
};

} // namespace quillon
