#include "delivery/modem/StatusReportPdu.h"

#include <vector>

namespace quillon {

namespace {

// TP-MTI of an SMS-STATUS-REPORT (TS 23.040 9.2.3.1).
constexpr unsigned char kMtiMask = 0x03;
constexpr unsigned char kMtiStatusReport = 0x02;
// TP-PI (9.2.3.27): which optional fields follow TP-ST; bit 7 extends it by another octet.
constexpr unsigned char kPiPid = 0x01;
constexpr unsigned char kPiDcs = 0x02;
constexpr unsigned char kPiUdl = 0x04;
constexpr unsigned char kPiExtension = 0x80;
constexpr size_t kMaxAddressDigits = 20;
constexpr size_t kMaxServiceCentreOctets = 11;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::optional<std::vector<unsigned char>> bytesOf(std::string_view hex)
{
    while (!hex.empty() && isBlank(hex.front()))
        hex.remove_prefix(1);
    while (!hex.empty() && isBlank(hex.back()))
        hex.remove_suffix(1);
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

class Reader
{
public:
    explicit Reader(const std::vector<unsigned char>& bytes, size_t at) : m_bytes(bytes), m_at(at) {}

    bool take(unsigned char& out)
    {
        if (m_at >= m_bytes.size())
            return false;
        out = m_bytes[m_at++];
        return true;
    }
    bool skip(size_t count)
    {
        if (count > m_bytes.size() - m_at)
            return false;
        m_at += count;
        return true;
    }
    const unsigned char* peek(size_t count) const
    {
        return count <= m_bytes.size() - m_at ? m_bytes.data() + m_at : nullptr;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const std::vector<unsigned char>& m_bytes;
    size_t m_at;
};

// Semi-octets 9.1.2.3: 0-9, then "*", "#", "a", "b", "c"; F only as the filler of an odd count.
bool readAddress(Reader& in, std::string& out)
{
    unsigned char digits = 0;
    unsigned char type = 0;
    if (!in.take(digits) || !in.take(type) || digits > kMaxAddressDigits)
        return false;
    const size_t octets = (digits + 1u) / 2;
    const unsigned char* value = in.peek(octets);
    if (!value)
        return false;
    in.skip(octets);
    out.clear();
    const unsigned typeOfNumber = (type >> 4) & 0x07;
    if (typeOfNumber == 0x05) // alphanumeric: no number to give
        return true;
    if (typeOfNumber == 0x01)
        out.push_back('+');
    static constexpr char kSemiOctets[] = "0123456789*#abc";
    for (size_t i = 0; i < digits; ++i) {
        const unsigned nibble = i % 2 == 0 ? value[i / 2] & 0x0F : value[i / 2] >> 4;
        if (nibble > 0x0E)
            return false;
        out.push_back(kSemiOctets[nibble]);
    }
    return digits % 2 == 0 || (value[octets - 1] >> 4) == 0x0F;
}

int64_t daysFromCivil(int year, unsigned month, unsigned day)
{
    // Howard Hinnant's days_from_civil.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool bcd(unsigned char octet, int& out)
{
    const int tens = octet & 0x0F;
    const int units = octet >> 4;
    if (tens > 9 || units > 9)
        return false;
    out = tens * 10 + units;
    return true;
}

// 9.2.3.11: year, month, day, hour, minute, second, then the zone in quarters of an hour with its sign
// in bit 3; the fields are local time in that zone.
bool readTime(Reader& in, int64_t& out)
{
    const unsigned char* t = in.peek(7);
    if (!t)
        return false;
    in.skip(7);
    int f[6];
    for (int i = 0; i < 6; ++i)
        if (!bcd(t[i], f[i]))
            return false;
    int zone = 0;
    if (!bcd(static_cast<unsigned char>(t[6] & 0xF7), zone))
        return false;
    if (t[6] & 0x08)
        zone = -zone;
    const int year = 2000 + f[0];
    static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > kMonthDays[f[1] - 1] ||
        (f[1] == 2 && f[2] == 29 && !leap))
        return false;
    if (f[3] > 23 || f[4] > 59 || f[5] > 59 || zone > 14 * 4 || zone < -14 * 4)
        return false;
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(f[1]), static_cast<unsigned>(f[2]));
    out = days * 86400 + f[3] * 3600 + f[4] * 60 + f[5] - static_cast<int64_t>(zone) * 15 * 60;
    return true;
}

// TP-PI and the fields it announces must take up the rest exactly.
bool readOptional(Reader& in)
{
    if (in.atEnd())
        return true;
    unsigned char pi = 0;
    if (!in.take(pi))
        return false;
    for (unsigned char more = pi; more & kPiExtension;) {
        if (!in.take(more))
            return false;
    }
    unsigned char dcs = 0;
    unsigned char udl = 0;
    if ((pi & kPiPid) && !in.skip(1))
        return false;
    if ((pi & kPiDcs) && !in.take(dcs))
        return false;
    if (pi & kPiUdl) {
        if (!in.take(udl))
            return false;
        // 7-bit data (23.038 general coding group 00xx with alphabet bits 00, or 1111 x0xx) counts septets.
        const bool septets = (dcs & 0xCC) == 0x00 || (dcs & 0xF4) == 0xF0;
        if (!in.skip(septets ? (udl * 7u + 7) / 8 : udl))
            return false;
    }
    return in.atEnd();
}

std::optional<StatusReport> decodeTpdu(const std::vector<unsigned char>& bytes, size_t at)
{
    Reader in(bytes, at);
    unsigned char first = 0;
    unsigned char reference = 0;
    StatusReport report;
    if (!in.take(first) || (first & kMtiMask) != kMtiStatusReport || !in.take(reference))
        return std::nullopt;
    report.reference = reference;
    unsigned char status = 0;
    if (!readAddress(in, report.recipient) || !readTime(in, report.serviceCentreTime) ||
        !readTime(in, report.dischargeTime) || !in.take(status) || !readOptional(in))
        return std::nullopt;
    report.status = status;
    report.outcome = status < 0x20   ? StatusReport::Outcome::Delivered
                     : status < 0x40 ? StatusReport::Outcome::Pending
                                     : StatusReport::Outcome::Failed;
    return report;
}

} // namespace

std::optional<StatusReport> StatusReportPdu::Decode(std::string_view hex)
{
    const std::optional<std::vector<unsigned char>> bytes = bytesOf(hex);
    if (!bytes)
        return std::nullopt;
    const size_t smsc = (*bytes)[0];
    if (smsc <= kMaxServiceCentreOctets && 1 + smsc < bytes->size()) {
        if (std::optional<StatusReport> report = decodeTpdu(*bytes, 1 + smsc))
            return report;
    }
    return decodeTpdu(*bytes, 0);
}

} // namespace quillon
