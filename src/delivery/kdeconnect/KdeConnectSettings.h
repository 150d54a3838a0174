#pragma once

#include <string>

namespace quillon {

// The settings of the route "Telefono (KDE Connect)", in its own section of options.ini.
struct KdeConnectSettings
{
    std::string deviceId;   // the daemon's id of the phone; empty: the first one that can send
    std::string deviceName; // as last chosen, for the settings page while the phone is away (Windows-1252)

    static KdeConnectSettings Load(const std::string& optionsFile, const std::string& section);
    bool Save(const std::string& optionsFile, const std::string& section) const;
    bool operator==(const KdeConnectSettings&) const = default;
};

} // namespace quillon
