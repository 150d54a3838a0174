#include "delivery/mm/ModemManagerSettings.h"

#include "common/IniFile.h"

#include <algorithm>

namespace quillon {

ModemManagerSettings ModemManagerSettings::Load(const std::string& optionsFile, const std::string& section)
{
    ModemManagerSettings s;
    std::string text;
    IniFile(optionsFile).ReadText(text);
    s.modem = IniFile::StringFrom(text, section, "Modem");
    s.validityDays =
        std::clamp(IniFile::IntFrom(text, section, "ValidityDays", s.validityDays), 1, kLongestValidityDays);
    s.deliveryReports = IniFile::IntFrom(text, section, "DeliveryReports", 0) != 0;
    s.sendTimeoutSeconds = std::clamp(IniFile::IntFrom(text, section, "SendTimeout", 60), 5, 600);
    return s;
}

bool ModemManagerSettings::Save(const std::string& optionsFile, const std::string& section) const
{
    return IniFile(optionsFile).Update([&](std::string& text) {
        IniFile::SetString(text, section, "Modem", modem);
        IniFile::SetInt(text, section, "ValidityDays", validityDays);
        IniFile::SetInt(text, section, "DeliveryReports", deliveryReports ? 1 : 0);
        IniFile::SetInt(text, section, "SendTimeout", sendTimeoutSeconds);
    });
}

} // namespace quillon
