#pragma once

#include "TrialRecord.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quillon::test {

class TrialFolder;

// What the program sends to in a trial, as the trial watches it: every request (a gateway request, a
// part the modem takes) counts once, in the order it came.
class TrialPeer
{
public:
    virtual ~TrialPeer() = default;

    virtual std::string name() const = 0;
    virtual size_t count() const = 0;
    // Returns once at least `count` requests have come, or after timeoutMs.
    virtual void waitForCount(size_t count, int timeoutMs) const = 0;
    // The requests from the `from`th on, in the order they came, by the message each carries.
    virtual std::vector<PeerRequest> requests(size_t from, const TrialFolder& folder) const = 0;
    // Requests it could not take at all (a PDU it could not read), one line each; they count for no
    // message.
    virtual std::vector<std::string> refusals() const { return {}; }
    // The program died without closing what it had open: the peer undoes what a last close would.
    virtual void programKilled() {}
};

} // namespace quillon::test
