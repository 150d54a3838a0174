#pragma once

#include "delivery/DeliveryRoute.h"
#include "message/SmsRecord.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace quillon::test {

// A route of tests only, with capabilities of a phone network (GSM 7-bit or UCS-2, concatenated long
// texts, no login) unless told otherwise. It answers each send with the next scripted outcome (none
// left: sent, with one reference per message), and can hold a send until it is cancelled.
class TestRoute : public DeliveryRoute
{
public:
    static RouteCapabilities PhoneCapabilities();

    explicit TestRoute(std::string name, RouteCapabilities capabilities = PhoneCapabilities());

    std::string Name() const override { return m_name; }
    std::string Comment() const override { return "Canale di prova"; }
    RouteCapabilities Capabilities() const override { return m_capabilities; }
    void BeginRun() override;
    void EndRun() override;
    RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) override;
    void Cancel() override;

    // The next sends answer these, in turn.
    void Script(std::vector<RouteOutcome> outcomes);
    // Reports the route hands over at its next TakeReports.
    void Report(std::vector<DeliveryReport> reports);
    std::vector<DeliveryReport> TakeReports() override;
    // A send waits (up to a minute) until Cancel, or until the hold is lifted.
    void Hold(bool hold);
    // Waits until a send is under way; false after the time-out.
    bool WaitForSendInProgress(std::chrono::milliseconds timeout);

    // Every message handed to Send, in order.
    std::vector<SmsRecord> Received() const;
    int Runs() const;
    int EndedRuns() const;

private:
    std::string m_name;
    RouteCapabilities m_capabilities;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RouteOutcome> m_script;
    std::vector<DeliveryReport> m_reports;
    std::vector<SmsRecord> m_received;
    bool m_hold = false;
    bool m_sending = false;
    bool m_cancelled = false;
    int m_runs = 0;
    int m_endedRuns = 0;
};

} // namespace quillon::test
