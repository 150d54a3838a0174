#pragma once

#include "delivery/DeliveryRoute.h"
#include "gateway/HttpEngine.h"
#include "gateway/SendSmartProvider.h"

namespace quillon {

// The program's own web gateway as a route: one signed form request per part through an HTTP engine
// of its own, exactly as the gateway protocol says.
class GatewayRoute : public DeliveryRoute
{
public:
    // The one place of the built-in gateway's name.
    static constexpr const char* kName = SendSmartProvider::kBuiltInName;

    explicit GatewayRoute(SendSmartProvider provider);

    std::string Name() const override { return m_provider.name; }
    std::string Comment() const override { return m_provider.comment; }
    RouteCapabilities Capabilities() const override { return CapabilitiesOf(m_provider); }
    // What a gateway with these form rules can do.
    static RouteCapabilities CapabilitiesOf(const GatewayProvider& provider);
    RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) override;
    void Cancel() override;
    // Resolves the gateway's name and opens a connection to it, sending nothing.
    std::string Check() override;
    // Time allowed to the check's connection.
    static constexpr int kCheckTimeoutMs = 10000;

    const SendSmartProvider& Provider() const { return m_provider; }
    // Changed between runs only.
    SendSmartProvider& Provider() { return m_provider; }
    HttpEngine& Engine() { return m_engine; }

private:
    SendSmartProvider m_provider;
    HttpEngine m_engine;
};

} // namespace quillon
