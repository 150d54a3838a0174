#pragma once

#include "delivery/DeliveryRoute.h"
#include "delivery/kdeconnect/KdeConnectClient.h"
#include "delivery/kdeconnect/KdeConnectSettings.h"

#include <QDBusConnection>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The user's phone through the KDE Connect daemon: each message is handed to the phone's SMS plugin,
// which sends it from the phone's SIM. The phone gives no word back on delivery: a message it took is
// sent, with no references and no reports, and "Consegnato al telefono" as its note.
class KdeConnectRoute : public DeliveryRoute
{
public:
    static constexpr const char* kName = "Telefono (KDE Connect)";
    // The detail line of a message this route sent.
    static constexpr int kDeliveredToPhoneText = 40951;

    // A phone as the settings page lists it (name in Windows-1252).
    struct Phone
    {
        std::string id;
        std::string name;
    };

    // dataFolder: options.ini (the chosen phone). bus: where the daemon is (the session bus).
    explicit KdeConnectRoute(std::string dataFolder, QDBusConnection bus = QDBusConnection::sessionBus());

    std::string Name() const override { return kName; }
    std::string Comment() const override;
    RouteCapabilities Capabilities() const override;
    void BeginRun() override;
    void EndRun() override;
    RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) override;
    void Cancel() override;
    // Asks the daemon for the chosen phone, sending nothing.
    std::string Check() override;
    std::string CheckDetails() const override;

    // "Consegnato al telefono": what a message sent this way shows as its detail.
    static std::string DeliveredToPhoneText();
    // The paired and reachable phones that have the SMS plugin; empty when the daemon does not answer.
    std::vector<Phone> Phones() const;
    KdeConnectSettings Settings() const;
    bool SaveSettings(const KdeConnectSettings& settings) const;

private:
    struct Target
    {
        KdeConnectClient::Device device;
        KdeConnectClient::SmsForm form = KdeConnectClient::SmsForm::None;
    };
    // The phone to send with, ready; the outcome when there is none.
    std::optional<RouteOutcome> findTarget(Target& target) const;
    std::string optionsFile() const { return m_dataFolder + "/options.ini"; }

    std::string m_dataFolder;
    KdeConnectClient m_client;
    KdeConnectSettings m_settings;
    std::atomic<bool> m_cancelled{false};
    std::string m_checkDetails;
};

} // namespace quillon
