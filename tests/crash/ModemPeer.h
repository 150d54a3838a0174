#pragma once

#include "TrialPeer.h"

#include <memory>

namespace quillon {
class PhoneTerminal;
}

namespace quillon::test {

// A fake modem on a pseudo-terminal as a trial's peer: each part it takes counts, named by the text of
// the message it belongs to, as the phone joins it.
class ModemPeer : public TrialPeer
{
public:
    ModemPeer();
    ~ModemPeer() override;

    // Every answer comes kPromptDelayMs after its command, the prompt of a part included: long enough
    // for a kill to find the phone waiting for a PDU.
    static constexpr int kPromptDelayMs = 2;
    // The phone answers each part answerDelayMs after its Ctrl-Z (kPromptDelayMs at least); false with
    // the reason.
    bool start(int answerDelayMs, std::string& error);
    // The path the program opens.
    std::string device() const;

    // Waits until the program has asked the phone to take part `part` (1 for the first: its AT+CMGS
    // came), or timeoutMs; says whether it did.
    bool waitForAsk(size_t part, int timeoutMs) const;
    // Whether the phone waits for a part's PDU: an AT+CMGS that no part, refusal or ESC has ended.
    bool atPrompt() const;
    // Sends that ESC cancelled at the prompt.
    int cancels() const;

    std::string name() const override { return "modem"; }
    size_t count() const override;
    void waitForCount(size_t count, int timeoutMs) const override;
    std::vector<PeerRequest> requests(size_t from, const TrialFolder& folder) const override;
    std::vector<std::string> refusals() const override;
    void programKilled() override;

private:
    std::unique_ptr<PhoneTerminal> m_terminal;
    int m_line = -1; // the program's side of the terminal, held open by the trial
};

} // namespace quillon::test
