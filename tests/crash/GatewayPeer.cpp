#include "GatewayPeer.h"

#include "GatewaySim.h"
#include "TrialFolder.h"

namespace quillon::test {

size_t GatewayPeer::count() const
{
    return m_sim.messages().size();
}

void GatewayPeer::waitForCount(size_t count, int timeoutMs) const
{
    m_sim.waitForMessages(count, timeoutMs);
}

std::vector<PeerRequest> GatewayPeer::requests(size_t from, const TrialFolder& folder) const
{
    const std::vector<GatewaySim::Message> messages = m_sim.messages();
    std::vector<PeerRequest> out;
    for (size_t i = from; i < messages.size(); ++i) {
        const GatewaySim::Message& m = messages[i];
        out.push_back(
            {m.number, folder.indexOfRecipient(m.field("rcpt")), m.ticketValid ? "" : "a wrong ticket"});
    }
    return out;
}

} // namespace quillon::test
