#include "ModemPeer.h"

#include "FakePhone.h"
#include "PhoneTerminal.h"
#include "TrialFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillon::test {

namespace {

// The AT+CMGS commands the phone has had: each asks it to take one part.
size_t asksOf(const FakePhone& phone)
{
    size_t asks = 0;
    for (const std::string& command : phone.CommandLog())
        asks += command.rfind("AT+CMGS=", 0) == 0 ? 1 : 0;
    return asks;
}

} // namespace

ModemPeer::ModemPeer() = default;

ModemPeer::~ModemPeer()
{
    m_terminal.reset();
    if (m_line >= 0)
        ::close(m_line);
}

bool ModemPeer::start(int answerDelayMs, std::string& error)
{
    FakePhone phone;
    const int sendDelayMs = std::max(answerDelayMs - kPromptDelayMs, 0);
    if (!phone.LoadScript("reply-delay=" + std::to_string(kPromptDelayMs) +
                              "\nsend-delay=" + std::to_string(sendDelayMs) + "\n",
                          error))
        return false;
    m_terminal = std::make_unique<PhoneTerminal>(std::move(phone));
    if (!m_terminal->Open(error))
        return false;
    // The slave side of a pseudo-terminal lives as long as its master, and with it the exclusive mode a
    // killed program set on it: a real serial line forgets that at its last close. Held open here, the
    // line can be told to forget it too; without it, only root could open the line again.
    m_line = ::open(m_terminal->Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_line < 0) {
        error = "cannot open " + m_terminal->Device() + ": " + std::strerror(errno);
        return false;
    }
    m_terminal->Start();
    return true;
}

std::string ModemPeer::device() const
{
    return m_terminal ? m_terminal->Device() : std::string();
}

size_t ModemPeer::count() const
{
    return m_terminal->Parts().size();
}

void ModemPeer::waitForCount(size_t count, int timeoutMs) const
{
    m_terminal->WaitFor([count](const FakePhone& phone) { return phone.Parts().size() >= count; },
                        std::chrono::milliseconds(timeoutMs));
}

std::vector<PeerRequest> ModemPeer::requests(size_t from, const TrialFolder& folder) const
{
    // Taken in one go, so that the parts and the messages they make agree.
    std::vector<ReceivedPart> parts;
    std::vector<ReceivedMessage> messages;
    m_terminal->WaitFor(
        [&](const FakePhone& phone) {
            parts = phone.Parts();
            messages = phone.Messages();
            return true;
        },
        std::chrono::milliseconds(0));
    std::map<int, const ReceivedMessage*> messageOf; // by the part's number
    for (const ReceivedMessage& m : messages)
        for (const ReceivedPart& p : m.parts)
            messageOf[p.index] = &m;

    std::vector<PeerRequest> out;
    for (size_t i = from; i < parts.size(); ++i) {
        const ReceivedPart& part = parts[i];
        PeerRequest r;
        r.number = part.index;
        const auto found = messageOf.find(part.index);
        if (found == messageOf.end()) {
            r.flaw = "a part of no message";
        } else {
            const ReceivedMessage& m = *found->second;
            r.message = folder.indexOfText(m.text);
            if (m.partCount != 1)
                r.flaw = "part " + std::to_string(part.concatSequence) + " of " + std::to_string(m.partCount);
            else if (r.message >= 0 && m.number != TrialFolder::recipientField(r.message))
                r.flaw = "to " + m.number;
        }
        out.push_back(std::move(r));
    }
    return out;
}

bool ModemPeer::waitForAsk(size_t part, int timeoutMs) const
{
    return m_terminal->WaitFor([part](const FakePhone& phone) { return asksOf(phone) >= part; },
                               std::chrono::milliseconds(timeoutMs));
}

bool ModemPeer::atPrompt() const
{
    bool waiting = false;
    m_terminal->WaitFor(
        [&](const FakePhone& phone) {
            waiting =
                asksOf(phone) > phone.Parts().size() + phone.Refusals().size() + size_t(phone.Cancels());
            return true;
        },
        std::chrono::milliseconds(0));
    return waiting;
}

int ModemPeer::cancels() const
{
    return m_terminal->Cancels();
}

std::vector<std::string> ModemPeer::refusals() const
{
    return m_terminal->Refusals();
}

void ModemPeer::programKilled()
{
    if (m_line >= 0)
        ::ioctl(m_line, TIOCNXCL);
}

} // namespace quillon::test
