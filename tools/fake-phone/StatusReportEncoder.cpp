#include "StatusReportEncoder.h"

#include "GsmText.h"

#include <ctime>
#include <vector>

namespace quillon {

namespace {

// An address field of 23.040 9.1.2.5 (lengthInDigits: TP-RA counts digits, the service centre
// field counts octets).
void PutAddress(std::vector<uint8_t>& out, const std::string& number, bool lengthInDigits)
{
    const bool international = number.starts_with('+');
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int low = digits[i] - '0';
        const int high = i + 1 < digits.size() ? digits[i + 1] - '0' : 0xF;
        packed.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    out.push_back(static_cast<uint8_t>(lengthInDigits ? digits.size() : packed.size() + 1));
    out.push_back(international ? 0x91 : 0x81);
    out.insert(out.end(), packed.begin(), packed.end());
}

uint8_t Swapped(int value)
{
    return static_cast<uint8_t>((value % 10) << 4 | (value / 10) % 10);
}

// 23.040 9.2.3.11: year to second in swapped semi-octets, then the zone in quarter hours with its sign
// in bit 3.
void PutTime(std::vector<uint8_t>& out, int64_t time, int zoneMinutes)
{
    const std::time_t local = static_cast<std::time_t>(time + int64_t(zoneMinutes) * 60);
    std::tm t{};
    ::gmtime_r(&local, &t);
    for (int value : {t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
        out.push_back(Swapped(value));
    const int quarters = (zoneMinutes < 0 ? -zoneMinutes : zoneMinutes) / 15;
    out.push_back(static_cast<uint8_t>(Swapped(quarters) | (zoneMinutes < 0 ? 0x08 : 0)));
}

} // namespace

std::string StatusReportEncoder::Encode(const Report& report)
{
    std::vector<uint8_t> out;
    if (report.serviceCentre.empty())
        out.push_back(0);
    else
        PutAddress(out, report.serviceCentre, false);
    // TP-MTI 10 (status report), TP-MMS set: no more messages waiting; TP-SRQ 0: about an SMS-SUBMIT.
    out.push_back(0x06);
    out.push_back(static_cast<uint8_t>(report.reference & 0xFF));
    PutAddress(out, report.recipient, true);
    PutTime(out, report.submitTime, report.zoneMinutes);
    PutTime(out, report.dischargeTime, report.zoneMinutes);
    out.push_back(static_cast<uint8_t>(report.status & 0xFF));
    return GsmText::ToHex(out);
}

int StatusReportEncoder::TpduOctets(const std::string& hex)
{
    const auto octets = GsmText::FromHex(hex);
    if (!octets || octets->empty())
        return 0;
    return int(octets->size()) - 1 - (*octets)[0];
}

int StatusReportEncoder::LocalZoneMinutes(int64_t time)
{
    const std::time_t at = static_cast<std::time_t>(time);
    std::tm t{};
    ::localtime_r(&at, &t);
    return int(t.tm_gmtoff / 60);
}

} // namespace quillon
