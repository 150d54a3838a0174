#include "queue/ConnectionControl.h"

#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "platform/OnlineProbe.h"

namespace quillon {

ConnectionControl::ConnectionControl(Settings settings)
    : ConnectionControl(QDBusConnection::systemBus(), std::move(settings))
{
}

ConnectionControl::ConnectionControl(QDBusConnection bus, Settings settings)
    : m_settings(std::move(settings)), m_networkManager(std::move(bus), m_settings.busTimeoutMs)
{
}

void ConnectionControl::LoadConnectionLibraries()
{
    m_dialUp = m_networkManager.hasDialUpDevice();
    if (!m_dialUp)
        m_missingText = m_networkManager.globalState() ? kNoDialUpDeviceText : kNoNetworkManagerText;
}

std::string ConnectionControl::DialUpMissingReason() const
{
    return m_dialUp ? std::string() : StringTable::text(m_missingText);
}

bool ConnectionControl::IsConnected() const
{
    if (!m_dialUp)
        return onlineWithoutDialUp();
    // Room for one line only: none, or two and more, is not a usable connection.
    const auto lines = m_networkManager.dialUpConnections();
    if (!lines || lines->size() != 1)
        return false;
    return lines->front().state == NetworkManagerClient::kActiveStateActivated;
}

bool ConnectionControl::onlineWithoutDialUp() const
{
    bool online;
    if (const auto state = m_networkManager.globalState()) {
        online = *state >= NetworkManagerClient::kStateConnectedLocal;
    } else {
        std::string routes;
        online = FileIo::readFile(m_settings.routeTable, routes) && OnlineProbe::hasDefaultRoute(routes);
    }
    return online &&
           OnlineProbe::canConnect(m_settings.webSiteHost, m_settings.webSitePort, m_settings.probeTimeoutMs);
}

bool ConnectionControl::HangUp() const
{
    if (!m_dialUp) {
        showDialUpMissing();
        return false;
    }
    const auto lines = m_networkManager.dialUpConnections();
    if (!lines || lines->size() != 1)
        return true;
    return m_networkManager.deactivate(lines->front().path);
}

bool ConnectionControl::EnsureDialUp(bool quiet) const
{
    if (m_dialUp)
        return true;
    if (!quiet)
        showDialUpMissing();
    return false;
}

void ConnectionControl::showDialUpMissing() const
{
    MessageBox::instance().show(DialUpMissingReason(), std::string(), MessageBox::Icon::Warning,
                                MessageBox::Buttons::Ok);
}

} // namespace quillon
