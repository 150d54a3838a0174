#pragma once

#include "TrialPeer.h"

namespace quillon {
class GatewaySim;
}

namespace quillon::test {

// The gateway simulator as a trial's peer: each request counts, named by its recipient.
class GatewayPeer : public TrialPeer
{
public:
    explicit GatewayPeer(const GatewaySim& sim) : m_sim(sim) {}

    std::string name() const override { return "gateway"; }
    size_t count() const override;
    void waitForCount(size_t count, int timeoutMs) const override;
    std::vector<PeerRequest> requests(size_t from, const TrialFolder& folder) const override;

private:
    const GatewaySim& m_sim;
};

} // namespace quillon::test
