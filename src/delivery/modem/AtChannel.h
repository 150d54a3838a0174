#pragma once

#include "delivery/modem/AtReply.h"
#include "delivery/modem/AtReplyParser.h"
#include "delivery/modem/AtUnsolicited.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

class SerialPort;

// The AT dialogue over an open serial line: one command at a time, its reply as soon as the final
// result code comes (the wait sleeps in poll(), it never sleeps a fixed time), the lines the modem sends
// on its own kept aside for the caller. Meant for one worker thread; Cancel may come from any other.
class AtChannel
{
public:
    enum class Waited { Unsolicited, TimedOut, Cancelled, LineGone };

    // How long the prompt of AT+CMGS may take, and how long the modem may take to confirm an ESC.
    static constexpr int kPromptTimeoutMs = 10000;
    static constexpr int kEscapeSettleMs = 1000;

    // The port must outlive the channel; it may be closed and opened again (then call Reset).
    explicit AtChannel(SerialPort& port);

    // Writes the command and a CR, and returns the reply once its final result code comes, or the
    // time-out passes (TimedOut), or the line goes (LineGone). A cancel does not end it: a command is
    // short and its answer keeps the dialogue in step.
    AtReply Command(const std::string& command, int timeoutMs);
    // AT+CMGS=<tpduOctets>, then at the "> " prompt the hex and Ctrl-Z; the reply holds "+CMGS: <mr>"
    // when the modem took it. The prompt may take kPromptTimeoutMs at most (then ESC and TimedOut), the
    // answer after Ctrl-Z timeoutMs. Cancelled before the prompt comes, the prompt gets ESC instead and
    // the reply is Cancelled; once the PDU is out, the answer is awaited. Cancelled at once, with
    // nothing written, when a cancel came before the call. NotSent for hex that is not hex, or whose
    // length is not its service centre field and tpduOctets.
    AtReply SendPdu(int tpduOctets, const std::string& hex, int timeoutMs);

    // How many lines of the modem's own were kept so far, taken or not: a mark for WaitUnsolicited.
    size_t UnsolicitedSeen() const { return m_seen; }
    // Waits for a line of the modem's own kept after the mark (by default: after the call began; one
    // waiting unread on the line counts).
    Waited WaitUnsolicited(int timeoutMs, std::optional<size_t> since = std::nullopt);
    // The lines the modem sent on its own since the last call, in order.
    std::vector<AtUnsolicited> TakeUnsolicited();

    // Writes ESC (ending a prompt an earlier run left open) and a CR, then drops what comes until the
    // line has been quiet for quietMs (ten times that at most). For a modem that stopped answering.
    void Resynchronise(int quietMs);

    // From any thread: ends WaitUnsolicited, makes a prompt in progress get ESC, and makes later
    // SendPdu calls end at once, until ClearCancel.
    void Cancel();
    void ClearCancel();
    bool IsCancelled() const { return m_cancelled.load(); }

    // The line closed; every call ends at once from then on.
    bool IsGone() const { return m_gone; }
    // Forgets the dialogue's state, for a port opened again.
    void Reset();

private:
    using Event = AtReplyParser::Event;
    enum class Ran { Done, TimedOut, Cancelled, Gone };
    // What ends a run besides the handler: only that (a cancel does not), or a line of the modem's own
    // kept (or a cancel).
    enum class Until { Final, Unsolicited };

    // Hands events to the handler until it returns true, the deadline passes, the line goes, or what
    // `until` says. Lines of the modem's own are kept, never handed over.
    Ran Run(std::chrono::steady_clock::time_point deadline, Until until,
            const std::function<bool(const Event&)>& handler);
    // Collects a reply line, or takes the final result code into the reply (true).
    static bool TakeFinal(const Event& event, AtReply& reply);
    // Takes what is waiting on the line without waiting; the lines of the modem's own are kept.
    void Drain();
    bool Write(const std::string& bytes);
    void Keep(Event& event);
    AtReply Finish(Ran ran, AtReply reply);

    SerialPort& m_port;
    AtReplyParser m_parser;
    std::deque<Event> m_events;
    std::vector<AtUnsolicited> m_unsolicited;
    size_t m_seen = 0;
    // The mark of the wait in progress.
    size_t m_waitMark = 0;
    std::atomic<bool> m_cancelled{false};
    bool m_gone = false;
};

} // namespace quillon
