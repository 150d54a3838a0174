#pragma once

#include "delivery/DeliveryRoute.h"
#include "delivery/mm/ModemManagerClient.h"
#include "delivery/mm/ModemManagerSettings.h"

#include <QDBusConnection>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The user's modem as ModemManager manages it: each message is handed to ModemManager whole (it cuts
// and joins the parts itself), on the modem chosen by its equipment identifier. The message objects are
// removed once nothing more is to come of them, so that the SIM does not fill up.
class ModemManagerRoute : public DeliveryRoute
{
public:
    static constexpr const char* kName = "ModemManager";

    // dataFolder: options.ini, section [ModemManager] (ModemManagerSettings). ModemManager on the system bus.
    explicit ModemManagerRoute(std::string dataFolder);
    // The same over another bus connection (a test's private bus).
    ModemManagerRoute(std::string dataFolder, QDBusConnection bus);
    ~ModemManagerRoute() override;

    std::string Name() const override { return kName; }
    std::string Comment() const override;
    RouteCapabilities Capabilities() const override;
    void BeginRun() override;
    void EndRun() override;
    RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) override;
    void Cancel() override;
    std::vector<DeliveryReport> TakeReports() override;
    // Asks ModemManager for the chosen modem's model, identifier, state and signal, sending nothing.
    std::string Check() override;
    std::string CheckDetails() const override;

    const std::string& DataFolder() const { return m_dataFolder; }

private:
    // A sent message whose delivery report is still awaited.
    struct Awaited
    {
        std::string modemPath;
        std::string smsPath;
        std::string reference;
        unsigned lastDelivery = ModemManagerClient::kDeliveryUnknown;
    };

    // The chosen modem, ready to send; otherwise why not.
    std::optional<RouteOutcome> readyModem(const ModemManagerClient& client,
                                           const ModemManagerSettings& settings,
                                           ModemManagerClient::Modem& modem) const;
    void collectReports();

    std::string m_dataFolder;
    QDBusConnection m_bus;
    ModemManagerSettings m_settings;
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex; // guards the reports
    std::vector<Awaited> m_awaited;
    std::vector<DeliveryReport> m_reports;
    std::string m_checkDetails;
};

} // namespace quillon
