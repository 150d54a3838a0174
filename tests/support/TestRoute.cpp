#include "TestRoute.h"

#include <utility>

namespace quillon::test {

RouteCapabilities TestRoute::PhoneCapabilities()
{
    RouteCapabilities caps;
    caps.alphabet = RouteCapabilities::Alphabet::Gsm7OrUcs2;
    caps.partChars = 160;
    caps.concatenates = true;
    caps.senderName = false;
    caps.flash = true;
    caps.deliveryReports = true;
    caps.needsLogin = false;
    caps.timerOnRoute = false;
    return caps;
}

TestRoute::TestRoute(std::string name, RouteCapabilities capabilities)
    : m_name(std::move(name)), m_capabilities(capabilities)
{
}

void TestRoute::BeginRun()
{
    std::lock_guard lock(m_mutex);
    ++m_runs;
}

void TestRoute::EndRun()
{
    std::lock_guard lock(m_mutex);
    ++m_endedRuns;
}

RouteOutcome TestRoute::Send(const SmsRecord& sms, const SendSettings&)
{
    std::unique_lock lock(m_mutex);
    m_received.push_back(sms);
    m_sending = true;
    m_cancelled = false;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return !m_hold || m_cancelled; });
    m_sending = false;
    if (m_cancelled) {
        m_cancelled = false;
        return RouteOutcome::Failed("Invio annullato");
    }
    if (m_script.empty())
        return RouteOutcome::Sent({"rif-" + std::to_string(m_received.size())});
    RouteOutcome outcome = m_script.front();
    m_script.pop_front();
    return outcome;
}

void TestRoute::Cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_sending)
        m_cancelled = true;
    m_changed.notify_all();
}

void TestRoute::Script(std::vector<RouteOutcome> outcomes)
{
    std::lock_guard lock(m_mutex);
    m_script.assign(outcomes.begin(), outcomes.end());
}

void TestRoute::Hold(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_hold = hold;
    m_changed.notify_all();
}

bool TestRoute::WaitForSendInProgress(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_sending; });
}

std::vector<SmsRecord> TestRoute::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

int TestRoute::Runs() const
{
    std::lock_guard lock(m_mutex);
    return m_runs;
}

int TestRoute::EndedRuns() const
{
    std::lock_guard lock(m_mutex);
    return m_endedRuns;
}

void TestRoute::Report(std::vector<DeliveryReport> reports)
{
    std::lock_guard lock(m_mutex);
    m_reports.insert(m_reports.end(), reports.begin(), reports.end());
}

std::vector<DeliveryReport> TestRoute::TakeReports()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_reports, {});
}

} // namespace quillon::test
