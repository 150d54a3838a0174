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

// One gateway request, by the message its recipient names (-1 for none of ours).
struct GatewayRequest
{
    int number = 0;
    int message = -1;
    bool ticketValid = false;
};

// Everything one start-kill-restart trial saw.
struct TrialRecord
{
    uint64_t seed = 0;
    int messageCount = 0;
    int killAfter = 0;   // requests that had arrived when the kill was decided
    int killDelayMs = 0; // then waited before the kill
    std::vector<GatewayRequest> firstRun;
    std::vector<GatewayRequest> secondRun;
    StoreState afterKill;
    StoreState afterRestart;
    bool secondRunEndedByItself = false;
    std::string secondRunEnd;
    std::vector<std::string> harnessFaults; // runs that did not go as a trial needs
    std::string programLog;                 // the program's output, for a failing trial
};

} // namespace quillon::test
