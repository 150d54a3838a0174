#pragma once

#include <string>

namespace quillon {

// The settings of the route "Modem GSM", in its own section of options.ini.
struct ModemSettings
{
    static constexpr int kDefaultBaud = 115200;
    static constexpr int kLongestValidityDays = 30;

    std::string device; // e.g. "/dev/ttyUSB0"; empty: not chosen yet
    int baud = kDefaultBaud;
    int validityDays = 4;         // how long the network keeps trying
    bool deliveryReports = false; // off: they may cost
    std::string serviceCentre;    // empty: the one the SIM knows
    int registrationWaitSeconds = 30;
    int sendTimeoutSeconds = 60;

    // Missing or unusable values keep their defaults.
    static ModemSettings Load(const std::string& optionsFile, const std::string& section);
    bool Save(const std::string& optionsFile, const std::string& section) const;
    bool operator==(const ModemSettings&) const = default;
};

} // namespace quillon
