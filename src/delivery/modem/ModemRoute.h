#pragma once

#include "delivery/DeliveryRoute.h"
#include "delivery/modem/ModemSession.h"
#include "delivery/modem/ModemSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

class PinPrompt;

// The user's own GSM modem or phone on a serial line: the line is opened once a run, with the SIM
// unlocked and the network awaited, and each message goes as PDUs of one concatenated SMS. Delivery
// reports, when asked for, come back as the modem passes them on.
class ModemRoute : public DeliveryRoute
{
public:
    static constexpr const char* kName = "Modem GSM";

    // dataFolder: options.ini (the route's settings, the next concatenation reference) and passwd.ini
    // (a remembered PIN).
    explicit ModemRoute(std::string dataFolder, ModemSession::Tuning tuning = DefaultTuning());
    // Reports kept on the SIM (announced with +CDSI), so that none is lost between runs.
    static ModemSession::Tuning DefaultTuning();
    ~ModemRoute() override;

    std::string Name() const override { return kName; }
    std::string Comment() const override;
    RouteCapabilities Capabilities() const override;
    void BeginRun() override;
    void EndRun() override;
    RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) override;
    void Cancel() override;
    std::vector<DeliveryReport> TakeReports() override;
    // Opens the line and asks the modem what it is and how it stands, sending nothing.
    std::string Check() override;
    std::string CheckDetails() const override;

    // Whether ModemManager owns the modem of a device (by default: asked on the system bus).
    using ManagedCheck = std::function<bool(const std::string& device)>;
    void SetManagedCheck(ManagedCheck check) { m_managed = std::move(check); }
    // Not owned; nullptr: a SIM that wants its PIN cannot be opened without a remembered one.
    void SetPinPrompt(PinPrompt* prompt) { m_prompt = prompt; }
    const std::string& DataFolder() const { return m_dataFolder; }

private:
    class StoredPin;
    // The session, opened for this run; an outcome when it cannot be.
    std::optional<RouteOutcome> ensureOpen();
    void collectReports();
    void readStoredReports();
    void takeReport(const std::string& pdu);
    uint8_t nextReference();

    std::string m_dataFolder;
    ModemSession::Tuning m_tuning;
    PinPrompt* m_prompt = nullptr;
    ManagedCheck m_managed;
    ModemSettings m_settings;
    std::unique_ptr<ModemSession> m_session;
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex; // guards m_session's pointer against Cancel, and the reports
    std::vector<DeliveryReport> m_reports;
    std::string m_checkDetails;
};

} // namespace quillon
