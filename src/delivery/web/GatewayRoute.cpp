#include "delivery/web/GatewayRoute.h"

#include "common/StringTable.h"

#include <QTcpSocket>

namespace quillon {

GatewayRoute::GatewayRoute(SendSmartProvider provider) : m_provider(std::move(provider)) {}

RouteCapabilities GatewayRoute::CapabilitiesOf(const GatewayProvider& provider)
{
    RouteCapabilities caps;
    caps.alphabet = RouteCapabilities::Alphabet::Windows1252;
    caps.partChars = provider.maxChars;
    caps.concatenates = false;
    caps.senderName = true;
    caps.flash = true;
    caps.deliveryReports = false;
    caps.needsLogin = provider.needsLogin;
    caps.timerOnRoute = provider.timerOnGateway;
    return caps;
}

RouteOutcome GatewayRoute::Send(const SmsRecord& sms, const SendSettings& settings)
{
    std::string failure;
    bool tellUser = false;
    if (m_provider.Send(m_engine, sms, settings.debugLevel, &failure, &tellUser))
        return RouteOutcome::Sent();
    return RouteOutcome::Failed(std::move(failure), tellUser);
}

std::string GatewayRoute::Check()
{
    QTcpSocket socket;
    socket.connectToHost(QString::fromStdString(m_provider.host), static_cast<quint16>(m_provider.port));
    if (!socket.waitForConnected(kCheckTimeoutMs))
        return StringTable::text(SendSmartProvider::kNoConnectionText);
    socket.abort();
    return {};
}

void GatewayRoute::Cancel()
{
    m_engine.CloseConnections(-1);
}

} // namespace quillon
