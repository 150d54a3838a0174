#include "AtChannel.h"

#include "platform/SerialPort.h"

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;
using Status = AtReply::Status;

constexpr char ctrlZ = '\x1A';
constexpr char escape = '\x1B';
// The longest TPDU of one SMS part (TS 23.040: 164 octets and the address) is well under this.
constexpr int longestTpdu = 255;

Clock::time_point After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

bool IsHex(const std::string& text)
{
    return !text.empty() && text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// The PDU is its service centre field (a length octet and that many octets) and then the TPDU, whose
// length AT+CMGS is told: a modem given a wrong one waits for more or cuts the message.
bool LengthsAgree(const std::string& hex, int tpduOctets)
{
    if (!IsHex(hex) || tpduOctets < 1 || tpduOctets > longestTpdu)
        return false;
    const int centreOctets = std::stoi(hex.substr(0, 2), nullptr, 16);
    return hex.size() / 2 == static_cast<size_t>(1 + centreOctets + tpduOctets);
}

} // namespace

AtChannel::AtChannel(SerialPort& port) : m_port(port) {}

void AtChannel::Reset()
{
    m_parser = AtReplyParser();
    m_events.clear();
    m_unsolicited.clear();
    m_gone = false;
}

void AtChannel::Cancel()
{
    m_cancelled.store(true);
    m_port.Wake();
}

void AtChannel::ClearCancel()
{
    m_cancelled.store(false);
}

std::vector<AtUnsolicited> AtChannel::TakeUnsolicited()
{
    Drain();
    return std::exchange(m_unsolicited, {});
}

bool AtChannel::Write(const std::string& bytes)
{
    if (m_port.Write(bytes))
        return true;
    m_gone = true;
    return false;
}

void AtChannel::Drain()
{
    if (m_gone || !m_port.IsOpen())
        return;
    std::string bytes;
    if (!m_port.ReadAvailable(bytes))
        m_gone = true;
    for (Event& event : m_parser.Feed(bytes))
        m_events.push_back(std::move(event));
    // Whatever is not the modem's own belongs to no command now.
    for (Event& event : m_events)
        if (event.kind == Event::Kind::Unsolicited)
            Keep(event);
    m_events.clear();
}

void AtChannel::Keep(Event& event)
{
    m_unsolicited.push_back({std::move(event.text), std::move(event.pdu)});
    ++m_seen;
}

AtChannel::Ran AtChannel::Run(Clock::time_point deadline, Until until,
                              const std::function<bool(const Event&)>& handler)
{
    for (;;) {
        while (!m_events.empty()) {
            Event event = std::move(m_events.front());
            m_events.pop_front();
            if (event.kind == Event::Kind::Unsolicited) {
                Keep(event);
                continue;
            }
            if (handler && handler(event))
                return Ran::Done;
        }
        if (until == Until::Unsolicited && m_seen > m_waitMark)
            return Ran::Done;
        if (m_gone)
            return Ran::Gone;
        if (until == Until::Unsolicited && IsCancelled())
            return Ran::Cancelled;
        switch (m_port.WaitForData(deadline)) {
        case SerialPort::Wait::Readable: {
            std::string bytes;
            const bool alive = m_port.ReadAvailable(bytes);
            for (Event& event : m_parser.Feed(bytes))
                m_events.push_back(std::move(event));
            // What came before the end is still handed over: the answer may be whole.
            if (!alive)
                m_gone = true;
            break;
        }
        case SerialPort::Wait::TimedOut:
            return Ran::TimedOut;
        case SerialPort::Wait::Woken:
            break;
        case SerialPort::Wait::Gone: {
            // The last words before the end may still be there.
            std::string bytes;
            m_port.ReadAvailable(bytes);
            for (Event& event : m_parser.Feed(bytes))
                m_events.push_back(std::move(event));
            m_gone = true;
            break;
        }
        }
    }
}

AtReply AtChannel::Finish(Ran ran, AtReply reply)
{
    switch (ran) {
    case Ran::Done:
        break;
    case Ran::TimedOut:
        m_parser.Abandon();
        reply.status = Status::TimedOut;
        break;
    case Ran::Cancelled:
        m_parser.Abandon();
        reply.status = Status::Cancelled;
        break;
    case Ran::Gone:
        m_parser.Abandon();
        reply.status = Status::LineGone;
        break;
    }
    return reply;
}

AtReply AtChannel::Command(const std::string& command, int timeoutMs)
{
    AtReply reply;
    if (m_gone) {
        reply.status = Status::LineGone;
        return reply;
    }
    // A command line is one line: a CR inside would start another command.
    if (!m_port.IsOpen() || command.find_first_of("\r\n\x1A\x1B") != std::string::npos) {
        reply.status = Status::NotSent;
        return reply;
    }
    Drain();
    m_parser.BeginCommand(command);
    if (!Write(command + "\r"))
        return Finish(Ran::Gone, std::move(reply));
    const Ran ran =
        Run(After(timeoutMs), Until::Final, [&](const Event& event) { return TakeFinal(event, reply); });
    return Finish(ran, std::move(reply));
}

bool AtChannel::TakeFinal(const Event& event, AtReply& reply)
{
    if (event.kind == Event::Kind::Line) {
        reply.lines.push_back(event.text);
        return false;
    }
    if (event.kind != Event::Kind::Final)
        return false;
    reply.status = event.status;
    reply.code = event.code;
    if (event.status != Status::Ok)
        reply.finalLine = event.text;
    return true;
}

AtReply AtChannel::SendPdu(int tpduOctets, const std::string& hex, int timeoutMs)
{
    AtReply reply;
    if (m_gone) {
        reply.status = Status::LineGone;
        return reply;
    }
    if (!m_port.IsOpen() || !LengthsAgree(hex, tpduOctets)) {
        reply.status = Status::NotSent;
        return reply;
    }
    if (IsCancelled()) {
        reply.status = Status::Cancelled;
        return reply;
    }
    Drain();
    const std::string command = "AT+CMGS=" + std::to_string(tpduOctets);
    m_parser.BeginCommand(command);
    m_parser.ExpectPrompt();
    if (!Write(command + "\r"))
        return Finish(Ran::Gone, std::move(reply));
    bool prompted = false;
    Ran ran = Run(After(std::min(timeoutMs, kPromptTimeoutMs)), Until::Final, [&](const Event& event) {
        if (event.kind == Event::Kind::Prompt)
            return prompted = true;
        return TakeFinal(event, reply);
    });
    if (ran != Ran::Done || !prompted) {
        // A prompt that came unseen must not take our next command as the message.
        if (ran == Ran::TimedOut)
            Write(std::string(1, escape));
        return Finish(ran, std::move(reply));
    }
    if (IsCancelled()) {
        if (!Write(std::string(1, escape)))
            return Finish(Ran::Gone, std::move(reply));
        // Most modems confirm the ESC; its answer is awaited briefly so that it ends no later command.
        AtReply ignored;
        ran = Run(After(std::min(timeoutMs, kEscapeSettleMs)), Until::Final,
                  [&](const Event& event) { return TakeFinal(event, ignored); });
        m_parser.Abandon();
        if (ran == Ran::Gone)
            return Finish(ran, std::move(reply));
        reply.status = Status::Cancelled;
        return reply;
    }
    m_parser.ExpectEcho(hex);
    reply.pduWritten = true;
    if (!Write(hex + ctrlZ))
        return Finish(Ran::Gone, std::move(reply));
    ran = Run(After(timeoutMs), Until::Final, [&](const Event& event) { return TakeFinal(event, reply); });
    return Finish(ran, std::move(reply));
}

void AtChannel::Resynchronise(int quietMs)
{
    if (m_gone || !Write("\x1B\r"))
        return;
    m_parser.Abandon();
    const auto end = After(quietMs * 10);
    for (;;) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        const SerialPort::Wait wait =
            m_port.WaitForData(std::min(end, now + std::chrono::milliseconds(quietMs)));
        if (wait == SerialPort::Wait::TimedOut)
            break;
        if (wait == SerialPort::Wait::Gone) {
            m_gone = true;
            break;
        }
        Drain();
        if (m_gone)
            break;
    }
}

AtChannel::Waited AtChannel::WaitUnsolicited(int timeoutMs, std::optional<size_t> since)
{
    m_waitMark = since.value_or(m_seen);
    Drain();
    switch (Run(After(timeoutMs), Until::Unsolicited, nullptr)) {
    case Ran::Done:
        return Waited::Unsolicited;
    case Ran::TimedOut:
        return Waited::TimedOut;
    case Ran::Cancelled:
        return Waited::Cancelled;
    case Ran::Gone:
        break;
    }
    return Waited::LineGone;
}

} // namespace quillon
