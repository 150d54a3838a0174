#pragma once

#include <string>

namespace quillon {

// The settings of the route "ModemManager", in its own section of options.ini.
struct ModemManagerSettings
{
    static constexpr int kLongestValidityDays = 30;

    std::string modem;            // key "Modem": the EquipmentIdentifier; empty: the first modem
    int validityDays = 4;         // key "ValidityDays": how long the network keeps trying
    bool deliveryReports = false; // key "DeliveryReports": off, they may cost
    int sendTimeoutSeconds = 60;  // key "SendTimeout"

    // Missing or unusable values keep their defaults.
    static ModemManagerSettings Load(const std::string& optionsFile, const std::string& section);
    bool Save(const std::string& optionsFile, const std::string& section) const;
    bool operator==(const ModemManagerSettings&) const = default;
};

} // namespace quillon
