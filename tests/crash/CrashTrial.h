#pragma once

#include "TrialRecord.h"

#include <cstdint>
#include <string>

namespace quillon::test {

// One trial against the real program: a fresh program folder with a queue of one-part messages and a
// peer that answers each request after a short delay (the gateway simulator, or a fake modem on a
// pseudo-terminal, each part one request); the program starts, is killed (SIGKILL) after a number of
// requests drawn from the seed, starts again and runs until it ends by itself (or, when nothing is left
// to send, until it is up and has stayed quiet, then SIGTERM).
class CrashTrial
{
public:
    enum class Peer { Gateway, Modem };
    struct Settings
    {
        std::string program; // the quillon executable
        Peer peer = Peer::Gateway;
        int messageCount = 200;
        int answerDelayMs = 5; // the peer's silence before each answer
        int stallMs = 15000;   // no request and no end for that long: the program is stuck
        int quietMs = 1000;    // with nothing to send, how long the restarted program must stay quiet
    };

    explicit CrashTrial(Settings settings);

    TrialRecord run(uint64_t seed) const;

private:
    Settings m_settings;
};

} // namespace quillon::test
