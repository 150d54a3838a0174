#include "delivery/modem/ModemSettings.h"

#include "common/IniFile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillon {

namespace {

constexpr std::array<int, 5> kSpeeds{9600, 19200, 38400, 57600, 115200};

bool validServiceCentre(const std::string& number)
{
    if (number.empty() || number.size() > 21)
        return false;
    for (size_t i = 0; i < number.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(number[i])) || (i == 0 && number[i] == '+')))
            return false;
    return number != "+";
}

} // namespace

ModemSettings ModemSettings::Load(const std::string& optionsFile, const std::string& section)
{
    ModemSettings s;
    std::string text;
    IniFile(optionsFile).ReadText(text);
    // A device path leads to a file the program opens: only an absolute path under /dev is taken.
    const std::string device = IniFile::StringFrom(text, section, "Device");
    if (device.rfind("/dev/", 0) == 0 && device.find("/../") == std::string::npos)
        s.device = device;
    const int baud = IniFile::IntFrom(text, section, "Speed", kDefaultBaud);
    if (std::find(kSpeeds.begin(), kSpeeds.end(), baud) != kSpeeds.end())
        s.baud = baud;
    s.validityDays =
        std::clamp(IniFile::IntFrom(text, section, "ValidityDays", s.validityDays), 1, kLongestValidityDays);
    s.deliveryReports = IniFile::IntFrom(text, section, "DeliveryReports", 0) != 0;
    const std::string centre = IniFile::StringFrom(text, section, "ServiceCentre");
    if (validServiceCentre(centre))
        s.serviceCentre = centre;
    s.registrationWaitSeconds = std::clamp(IniFile::IntFrom(text, section, "RegistrationWait", 30), 1, 600);
    s.sendTimeoutSeconds = std::clamp(IniFile::IntFrom(text, section, "SendTimeout", 60), 5, 600);
    return s;
}

bool ModemSettings::Save(const std::string& optionsFile, const std::string& section) const
{
    return IniFile(optionsFile).Update([&](std::string& text) {
        IniFile::SetString(text, section, "Device", device);
        IniFile::SetInt(text, section, "Speed", baud);
        IniFile::SetInt(text, section, "ValidityDays", validityDays);
        IniFile::SetInt(text, section, "DeliveryReports", deliveryReports ? 1 : 0);
        IniFile::SetString(text, section, "ServiceCentre", serviceCentre);
        IniFile::SetInt(text, section, "RegistrationWait", registrationWaitSeconds);
        IniFile::SetInt(text, section, "SendTimeout", sendTimeoutSeconds);
    });
}

} // namespace quillon
