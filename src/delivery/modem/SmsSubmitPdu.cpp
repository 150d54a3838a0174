#include "delivery/modem/SmsSubmitPdu.h"

#include "common/Cp1252.h"
#include "delivery/RouteCounters.h"
#include "delivery/modem/GsmSeptets.h"

#include <optional>

namespace quillon {

namespace {

constexpr unsigned char kInternational = 0x91;
constexpr unsigned char kNational = 0x81;
constexpr size_t kMaxDigits = 20;
constexpr size_t kMaxParts = 255;

// First octet of an SMS-SUBMIT (TS 23.040 9.2.2.2).
constexpr unsigned char kSubmit = 0x01;
constexpr unsigned char kRelativeValidity = 0x10;
constexpr unsigned char kStatusReportRequest = 0x20;
constexpr unsigned char kUserDataHeader = 0x40;

constexpr unsigned char kDcsGsm7 = 0x00;
constexpr unsigned char kDcsUcs2 = 0x08;

// UDHL, IEI 00, its length 03, reference, count, sequence.
constexpr int kConcatHeaderOctets = 6;

bool allDigits(std::string_view digits)
{
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Two digits an octet, the first in the low nibble, an odd count padded with F.
std::string semiOctets(std::string_view digits)
{
    std::string out;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int low = digits[i] - '0';
        const int high = i + 1 < digits.size() ? digits[i + 1] - '0' : 0x0F;
        out.push_back(static_cast<char>(high << 4 | low));
    }
    return out;
}

struct Address
{
    unsigned char type = kNational;
    std::string digits;
};

std::optional<Address> recipientOf(const MobileNumber& to)
{
    Address address;
    address.type = to.intpref.empty() ? kNational : kInternational;
    address.digits = to.intpref + to.oppref + to.numero;
    if (address.digits.empty() || address.digits.size() > kMaxDigits || !allDigits(address.digits))
        return std::nullopt;
    return address;
}

// Empty text: the modem's own service centre, a zero length octet.
std::optional<std::string> serviceCentreField(std::string_view text)
{
    Address address;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '+') {
        address.type = kInternational;
        ++i;
    }
    for (; i < text.size(); ++i) {
        if (text[i] != ' ')
            address.digits.push_back(text[i]);
    }
    if (address.digits.empty() && address.type == kNational)
        return std::string(1, '\0');
    if (address.digits.empty() || address.digits.size() > kMaxDigits || !allDigits(address.digits))
        return std::nullopt;
    const std::string value = semiOctets(address.digits);
    std::string field;
    field.push_back(static_cast<char>(1 + value.size()));
    field.push_back(static_cast<char>(address.type));
    return field + value;
}

std::string hexOf(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string ucs2Of(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const char32_t cp = Cp1252::toCodePoint(static_cast<unsigned char>(c));
        out.push_back(static_cast<char>(cp >> 8));
        out.push_back(static_cast<char>(cp & 0xFF));
    }
    return out;
}

} // namespace

uint8_t SmsSubmitPdu::ValidityOctet(int minutes)
{
    // TS 23.040 9.2.3.12.1: 5-minute steps to 12 hours, half hours to a day, days to 30, then weeks.
    // The next longer period, so the message never expires before the time asked for.
    constexpr int kDay = 24 * 60;
    if (minutes <= 12 * 60)
        return static_cast<uint8_t>(minutes <= 5 ? 0 : (minutes + 4) / 5 - 1);
    if (minutes <= kDay)
        return static_cast<uint8_t>(143 + (minutes - 12 * 60 + 29) / 30);
    if (minutes <= 30 * kDay)
        return static_cast<uint8_t>(166 + (minutes + kDay - 1) / kDay);
    const int weeks = (minutes + 7 * kDay - 1) / (7 * kDay);
    return static_cast<uint8_t>(weeks >= 63 ? 255 : 192 + weeks);
}

SmsPartList SmsSubmitPdu::Split(std::string_view text)
{
    return RouteCounters::CountForNetwork(text).parts;
}

std::vector<SubmitPart> SmsSubmitPdu::Encode(std::string_view text, const MobileNumber& to,
                                             const SubmitSettings& settings)
{
    const std::optional<Address> recipient = recipientOf(to);
    const std::optional<std::string> smsc = serviceCentreField(settings.serviceCentre);
    if (text.empty() || !recipient || !smsc)
        return {};
    const SmsPartList parts = Split(text);
    if (parts.empty() || parts.size() > kMaxParts)
        return {};
    const bool gsm7 = GsmSeptets::CanEncode(text);
    const bool concatenated = parts.size() > 1;
    const bool validity = settings.validityMinutes > 0;

    std::string head;
    unsigned char first = kSubmit;
    if (validity)
        first |= kRelativeValidity;
    if (settings.statusReport)
        first |= kStatusReportRequest;
    if (concatenated)
        first |= kUserDataHeader;
    head.push_back(static_cast<char>(first));
    head.push_back('\0'); // TP-MR: the modem sets it
    head.push_back(static_cast<char>(recipient->digits.size()));
    head.push_back(static_cast<char>(recipient->type));
    head += semiOctets(recipient->digits);
    head.push_back('\0'); // TP-PID
    head.push_back(static_cast<char>(gsm7 ? kDcsGsm7 : kDcsUcs2));
    if (validity)
        head.push_back(static_cast<char>(ValidityOctet(settings.validityMinutes)));

    std::vector<SubmitPart> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string_view piece = text.substr(parts[i].start, parts[i].end - parts[i].start);
        std::string header;
        if (concatenated) {
            header = {static_cast<char>(kConcatHeaderOctets - 1),
                      0x00,
                      0x03,
                      static_cast<char>(settings.concatReference),
                      static_cast<char>(parts.size()),
                      static_cast<char>(i + 1)};
        }
        std::string userData;
        int length = 0;
        if (gsm7) {
            // The text starts on the septet boundary after the header.
            const int headerBits = static_cast<int>(header.size()) * 8;
            const int fill = (7 - headerBits % 7) % 7;
            const std::string codes = GsmSeptets::FromCp1252(piece);
            userData = header + GsmSeptets::Pack(codes, fill);
            length = (headerBits + fill) / 7 + static_cast<int>(codes.size());
        } else {
            userData = header + ucs2Of(piece);
            length = static_cast<int>(userData.size());
        }
        std::string tpdu = head;
        tpdu.push_back(static_cast<char>(length));
        tpdu += userData;
        out.push_back({hexOf(*smsc + tpdu), static_cast<int>(tpdu.size())});
    }
    return out;
}

} // namespace quillon
