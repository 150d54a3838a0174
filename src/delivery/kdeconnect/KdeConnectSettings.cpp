#include "delivery/kdeconnect/KdeConnectSettings.h"

#include "common/IniFile.h"

namespace quillon {

KdeConnectSettings KdeConnectSettings::Load(const std::string& optionsFile, const std::string& section)
{
    KdeConnectSettings s;
    std::string text;
    IniFile(optionsFile).ReadText(text);
    s.deviceId = IniFile::StringFrom(text, section, "Device");
    s.deviceName = IniFile::StringFrom(text, section, "DeviceName");
    return s;
}

bool KdeConnectSettings::Save(const std::string& optionsFile, const std::string& section) const
{
    return IniFile(optionsFile).Update([&](std::string& text) {
        IniFile::SetString(text, section, "Device", deviceId);
        IniFile::SetString(text, section, "DeviceName", deviceName);
    });
}

} // namespace quillon
