#include "SubmitPduDecoder.h"

#include "GsmText.h"

#include <cstdint>
#include <vector>

namespace quillon {

namespace {

// An address value of 23.040 9.1.2.5: semi-octets, low nibble first, "F" filling the last octet.
bool Digits(const std::vector<uint8_t>& octets, size_t digits, std::string& out, std::string& error)
{
    static const char kSemiOctets[] = "0123456789*#abc";
    for (size_t i = 0; i < digits; ++i) {
        const uint8_t octet = octets[i / 2];
        const int nibble = i % 2 ? octet >> 4 : octet & 0xF;
        if (nibble == 0xF) {
            error = "filler digit F inside a number";
            return false;
        }
        out.push_back(kSemiOctets[nibble]);
    }
    if (digits % 2 && (octets[digits / 2] >> 4) != 0xF) {
        error = "an odd number does not end with the filler F";
        return false;
    }
    return true;
}

std::u32string GsmCharacters(const std::vector<uint8_t>& septets, std::vector<std::string>& notes)
{
    std::u32string text;
    for (size_t i = 0; i < septets.size(); ++i) {
        if (septets[i] != 0x1B) {
            text.push_back(GsmText::FromGsm(septets[i]));
            continue;
        }
        if (i + 1 == septets.size()) {
            // 23.038 6.2.1.1: a receiver shows a space; a sender splitting a text must not cut here.
            notes.push_back("escape at the end of the user data");
            text.push_back(U' ');
            break;
        }
        const uint8_t code = septets[++i];
        if (const auto extended = GsmText::FromGsmExtension(code)) {
            text.push_back(*extended);
        } else {
            notes.push_back("extension code " + std::to_string(code) + " has no character");
            text.push_back(code == 0x1B ? U' ' : GsmText::FromGsm(code));
        }
    }
    return text;
}

std::u32string Ucs2Characters(const std::vector<uint8_t>& octets, size_t first,
                              std::vector<std::string>& notes)
{
    std::u32string text;
    for (size_t i = first; i + 1 < octets.size(); i += 2) {
        char32_t unit = char32_t(octets[i]) << 8 | octets[i + 1];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < octets.size()) {
            const char32_t low = char32_t(octets[i + 2]) << 8 | octets[i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) {
            notes.push_back("a lone UTF-16 surrogate");
            unit = 0xFFFD;
        }
        text.push_back(unit);
    }
    return text;
}

// TP-DCS as 23.038 4 reads it for SMS; a reserved coding is taken as the default alphabet.
bool ReadCoding(ReceivedPart& part, std::string& error)
{
    const int dcs = part.dcs;
    const int group = dcs >> 4;
    if (group <= 0x7) {
        if (dcs & 0x20) {
            error = "compressed text (TP-DCS " + std::to_string(dcs) + ")";
            return false;
        }
        if (dcs & 0x10)
            part.messageClass = dcs & 3;
        switch ((dcs >> 2) & 3) {
        case 0:
            part.alphabet = ReceivedPart::Alphabet::Gsm7;
            break;
        case 1:
            part.alphabet = ReceivedPart::Alphabet::Data8;
            break;
        case 2:
            part.alphabet = ReceivedPart::Alphabet::Ucs2;
            break;
        default:
            part.alphabet = ReceivedPart::Alphabet::Gsm7;
            part.notes.push_back("reserved alphabet in TP-DCS");
        }
    } else if (group <= 0xB) {
        part.notes.push_back("reserved coding group in TP-DCS");
    } else if (group <= 0xE) {
        part.notes.push_back("message waiting indication in TP-DCS");
        part.alphabet = group == 0xE ? ReceivedPart::Alphabet::Ucs2 : ReceivedPart::Alphabet::Gsm7;
    } else {
        part.messageClass = dcs & 3;
        part.alphabet = dcs & 4 ? ReceivedPart::Alphabet::Data8 : ReceivedPart::Alphabet::Gsm7;
        if (dcs & 8)
            part.notes.push_back("reserved bit 3 set in TP-DCS");
    }
    return true;
}

// The information elements of a user data header (23.040 9.2.3.24); the concatenation ones are read.
bool ReadHeader(const std::vector<uint8_t>& header, ReceivedPart& part, std::string& error)
{
    bool concatenated = false;
    for (size_t at = 0; at < header.size();) {
        if (at + 2 > header.size() || at + 2 + header[at + 1] > header.size()) {
            error = "an information element runs past the user data header";
            return false;
        }
        const uint8_t iei = header[at];
        const uint8_t length = header[at + 1];
        const uint8_t* data = header.data() + at + 2;
        if (iei == 0x00 || iei == 0x08) {
            if (length != (iei == 0x00 ? 3 : 4)) {
                error = "concatenation element of length " + std::to_string(length);
                return false;
            }
            if (concatenated)
                part.notes.push_back("two concatenation elements");
            concatenated = true;
            part.concat16Bit = iei == 0x08;
            part.concatReference = iei == 0x00 ? data[0] : data[0] << 8 | data[1];
            part.concatCount = data[length - 2];
            part.concatSequence = data[length - 1];
            if (part.concatCount == 0 || part.concatSequence == 0 || part.concatSequence > part.concatCount)
                part.notes.push_back("concatenation part " + std::to_string(part.concatSequence) + " of " +
                                     std::to_string(part.concatCount));
        }
        at += 2 + length;
    }
    return true;
}

} // namespace

int SubmitPduDecoder::RelativeValidityMinutes(int octet)
{
    if (octet <= 143)
        return (octet + 1) * 5;
    if (octet <= 167)
        return 12 * 60 + (octet - 143) * 30;
    if (octet <= 196)
        return (octet - 166) * 24 * 60;
    return (octet - 192) * 7 * 24 * 60;
}

std::optional<ReceivedPart> SubmitPduDecoder::Decode(std::string_view hex, std::string& error)
{
    const auto octets = GsmText::FromHex(hex);
    if (!octets || octets->empty()) {
        error = "the PDU is not hex";
        return std::nullopt;
    }
    const std::vector<uint8_t>& b = *octets;
    ReceivedPart part;
    part.hex = GsmText::ToHex(b);

    size_t at = 0;
    auto need = [&](size_t n, const char* what) {
        if (at + n <= b.size())
            return true;
        error = std::string("the PDU ends before ") + what;
        return false;
    };

    // Service centre: a length in octets (type included), 0 for the phone's own.
    const size_t smscLength = b[at++];
    if (smscLength > 11) {
        error = "service centre field of " + std::to_string(smscLength) + " octets";
        return std::nullopt;
    }
    if (smscLength > 0) {
        if (!need(smscLength, "the end of the service centre"))
            return std::nullopt;
        const std::vector<uint8_t> digits(b.begin() + at + 1, b.begin() + at + smscLength);
        const size_t count = (smscLength - 1) * 2 - (!digits.empty() && (digits.back() >> 4) == 0xF ? 1 : 0);
        std::string number;
        if (!Digits(digits, count, number, error)) {
            error = "service centre: " + error;
            return std::nullopt;
        }
        part.serviceCentre = (((b[at] >> 4) & 7) == 1 ? "+" : "") + number;
        at += smscLength;
    }
    part.tpduOctets = int(b.size() - at);

    if (!need(2, "TP-MR"))
        return std::nullopt;
    const int fo = b[at++];
    part.firstOctet = fo;
    if ((fo & 3) != 1) {
        error = "not an SMS-SUBMIT (TP-MTI " + std::to_string(fo & 3) + ")";
        return std::nullopt;
    }
    part.rejectDuplicates = fo & 0x04;
    const int validityFormat = (fo >> 3) & 3;
    part.statusReport = fo & 0x20;
    const bool hasHeader = fo & 0x40;
    part.replyPath = fo & 0x80;
    part.pduReference = b[at++];

    // TP-DA: its length counts the digits, not the octets.
    if (!need(2, "the destination address"))
        return std::nullopt;
    const size_t digits = b[at++];
    part.numberType = b[at++];
    if (digits == 0 || digits > 20) {
        error = "destination address of " + std::to_string(digits) + " digits";
        return std::nullopt;
    }
    if (!need((digits + 1) / 2, "the end of the destination address"))
        return std::nullopt;
    const std::vector<uint8_t> address(b.begin() + at, b.begin() + at + (digits + 1) / 2);
    at += address.size();
    if (!(part.numberType & 0x80))
        part.notes.push_back("type of address without its bit 7");
    const int numbering = (part.numberType >> 4) & 7;
    if (numbering == 5) {
        const auto septets = GsmText::UnpackSeptets(address, 0, digits * 4 / 7);
        part.number = GsmText::Utf8(GsmCharacters(septets, part.notes));
    } else {
        if (!Digits(address, digits, part.number, error)) {
            error = "destination address: " + error;
            return std::nullopt;
        }
        if (numbering == 1)
            part.number.insert(0, "+");
    }

    if (!need(2, "TP-DCS"))
        return std::nullopt;
    part.protocol = b[at++];
    part.dcs = b[at++];
    if (!ReadCoding(part, error))
        return std::nullopt;

    if (validityFormat == 2) {
        if (!need(1, "TP-VP"))
            return std::nullopt;
        part.validity = ReceivedPart::Validity::Relative;
        part.validityMinutes = RelativeValidityMinutes(b[at++]);
    } else if (validityFormat != 0) {
        if (!need(7, "the end of TP-VP"))
            return std::nullopt;
        part.validity =
            validityFormat == 1 ? ReceivedPart::Validity::Enhanced : ReceivedPart::Validity::Absolute;
        part.validityOctets = GsmText::ToHex({b.begin() + at, b.begin() + at + 7});
        at += 7;
    }

    if (!need(1, "TP-UDL"))
        return std::nullopt;
    const size_t udl = b[at++];
    part.userDataLength = int(udl);
    const std::vector<uint8_t> ud(b.begin() + at, b.end());
    const bool septets = part.alphabet == ReceivedPart::Alphabet::Gsm7;
    const size_t expected = septets ? (udl * 7 + 7) / 8 : udl;
    if (septets ? udl > 160 : udl > 140) {
        error = "TP-UDL " + std::to_string(udl) + " is more than one part holds";
        return std::nullopt;
    }
    if (ud.size() != expected) {
        error = "TP-UDL " + std::to_string(udl) + (septets ? " septets" : " octets") + " wants " +
                std::to_string(expected) + " octets of user data, the PDU has " + std::to_string(ud.size());
        return std::nullopt;
    }

    size_t headerOctets = 0;
    if (hasHeader) {
        if (ud.empty() || size_t(ud[0]) + 1 > ud.size()) {
            error = "the user data header runs past the user data";
            return std::nullopt;
        }
        headerOctets = ud[0] + 1u;
        const std::vector<uint8_t> header(ud.begin() + 1, ud.begin() + headerOctets);
        part.header = GsmText::ToHex(header);
        if (!ReadHeader(header, part, error))
            return std::nullopt;
    }

    std::u32string text;
    if (septets) {
        // The text starts on the septet boundary after the header (23.040 9.2.3.24: fill bits).
        const size_t headerSeptets = (headerOctets * 8 + 6) / 7;
        if (headerSeptets > udl) {
            error = "TP-UDL " + std::to_string(udl) + " leaves no room for the user data header";
            return std::nullopt;
        }
        const unsigned fill = unsigned(headerSeptets * 7 - headerOctets * 8);
        if (fill > 0 && headerOctets < ud.size() && (ud[headerOctets] & ((1u << fill) - 1)) != 0)
            part.notes.push_back("fill bits after the user data header are not zero");
        const unsigned spare = unsigned(expected * 8 - udl * 7);
        if (spare > 0 && !ud.empty() && (ud.back() >> (8 - spare)) != 0 && udl * 7 > headerOctets * 8)
            part.notes.push_back("spare bits after the last septet are not zero");
        text = GsmCharacters(GsmText::UnpackSeptets(ud, headerSeptets, udl - headerSeptets), part.notes);
    } else if (part.alphabet == ReceivedPart::Alphabet::Ucs2) {
        if ((ud.size() - headerOctets) % 2) {
            error = "UCS-2 user data of an odd number of octets";
            return std::nullopt;
        }
        text = Ucs2Characters(ud, headerOctets, part.notes);
    } else {
        part.notes.push_back("8-bit data, shown as Latin-1");
        for (size_t i = headerOctets; i < ud.size(); ++i)
            text.push_back(ud[i]);
    }
    part.text = GsmText::Utf8(text);
    return part;
}

} // namespace quillon
