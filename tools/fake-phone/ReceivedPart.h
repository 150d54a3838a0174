#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// One message part as the fake phone took it from AT+CMGS: what its SMS-SUBMIT says (3GPP TS 23.040
// 9.2.2.2) and what the phone did with it.
struct ReceivedPart
{
    enum class Alphabet { Gsm7, Data8, Ucs2 };
    enum class Validity { None, Relative, Enhanced, Absolute };

    // Set by the phone: the N of "part N" in the script (every part handed over counts, refused
    // ones too), and the TP-MR it answered in +CMGS (-1 while it has answered none).
    int index = 0;
    int reference = -1;
    bool textMode = false;

    // The PDU as it came (upper-case hex, service centre field first); empty in text mode.
    std::string hex;
    int tpduOctets = 0;
    std::string serviceCentre; // "+39..." or digits; empty for the octet 00 (the phone's own)
    int firstOctet = 0;
    int pduReference = 0; // TP-MR inside the PDU (usually 00: "the phone chooses")
    bool rejectDuplicates = false;
    bool replyPath = false;
    bool statusReport = false; // TP-SRR
    std::string number;        // TP-DA: "+" in front for an international number
    int numberType = 0;        // its type-of-address octet (0x91 international, 0x81 national)
    int protocol = 0;          // TP-PID
    int dcs = 0;               // TP-DCS
    Alphabet alphabet = Alphabet::Gsm7;
    int messageClass = -1; // 0 (flash) to 3; -1 without a class
    Validity validity = Validity::None;
    int validityMinutes = -1;   // relative validity (23.040 9.2.3.12.1); -1 for the other forms
    std::string validityOctets; // an enhanced or absolute validity period, as hex
    int userDataLength = 0;     // TP-UDL: septets for 7-bit text, else octets
    std::string header;         // the user data header as hex (without its length octet)
    int concatReference = -1;   // concatenation element (IEI 00, or 08 with a 16-bit reference)
    int concatCount = 1;
    int concatSequence = 1;
    bool concat16Bit = false;
    std::string text; // this part's text in UTF-8
    // Things a receiver tolerates but a careful sender would not do: non-zero fill bits, an escape
    // at the end of the part, an extension code without a character, a reserved coding.
    std::vector<std::string> notes;
};

} // namespace quillon
