#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

// What a fresh start of the program would read from a data folder: the message (by trial index, -1 for
// a record that is none of ours) of every archive and queue record, in file order.
struct StoreState
{
    struct Pending
    {
        int message = -1;
        uint8_t state = 0;
        bool interrupted = false;
    };
    std::vector<int> archive;
    std::vector<Pending> queue;
    std::vector<std::string> boxes; // message boxes the loading put up
    // Files beside the data files that a save cut short left (a temporary, a new copy never renamed).
    std::vector<std::string> leftovers;
};

// One request as the peer took it (a gateway request, a part the modem took), by the message it carries
// (-1 for none of ours).
struct PeerRequest
{
    int number = 0; // the peer's own count, 1 for the first of the trial
    int message = -1;
    std::string flaw; // what the peer found wrong with it (a wrong ticket, another number); empty: none
};

// Everything one start-kill-restart trial saw.
struct TrialRecord
{
    uint64_t seed = 0;
    std::string peer; // what the program sent to: "gateway" or "modem"
    int messageCount = 0;
    int killAfter = 0;   // requests that had arrived when the kill was decided
    int killDelayMs = 0; // then waited before the kill
    // Modem: killed as soon as the next part was asked for (its AT+CMGS came), in place of the delay.
    bool killAtPrompt = false;
    bool leftAtPrompt = false; // modem: the phone waited for a part's PDU after the kill
    int promptsCancelled = 0;  // modem: sends ended with ESC at the prompt, over both runs
    std::vector<PeerRequest> firstRun;
    std::vector<PeerRequest> secondRun;
    std::vector<std::string> refusals; // requests the peer could not take, over both runs
    StoreState afterKill;
    StoreState afterRestart;
    bool secondRunEndedByItself = false;
    std::string secondRunEnd;
    std::vector<std::string> harnessFaults; // runs that did not go as a trial needs
    std::string programLog;                 // the program's output, for a failing trial
};

} // namespace quillon::test
