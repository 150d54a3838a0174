#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// What the fake phone has still to do at a later moment: answers a script delays, unsolicited lines,
// bytes written to the line as they are, status reports, registration news and a pulled cable. Items
// leave in the order of their time, those of the same time in the order they came.
class PhoneOutbox
{
public:
    using Clock = std::chrono::steady_clock;

    struct Item
    {
        // Answer: to a command (an unsolicited line waits while one is due). Unsolicited: waits while
        // a command runs or a message is typed. Raw: bytes that go out at their time, whatever the
        // phone is doing. The others are for the phone to act on.
        enum Kind { Answer, Unsolicited, Raw, Report, Registration, Close } kind = Answer;
        Clock::time_point due;
        std::string bytes;
        int part = -1;  // Report: the slot of the part among those taken
        int status = 0; // Report: TP-ST
        int64_t submitTime = 0;
    };

    // Every answer comes this long after its command (a slow phone).
    void SetReplyDelay(int ms) { m_replyDelayMs = ms; }
    int ReplyDelay() const { return m_replyDelayMs; }

    // When an answer to a command given now goes: after the reply delay and the extra time, and never
    // before an answer already waiting.
    Clock::time_point AnswerTime(Clock::time_point now, int extraMs = 0) const;
    // The same without the reply delay: what the phone echoes goes at once.
    Clock::time_point EchoTime(Clock::time_point now) const;

    // An answer or unsolicited line without bytes is nothing to send and is dropped.
    void Add(Item::Kind kind, Clock::time_point due, std::string bytes = {});
    void Add(Item item);
    void Clear() { m_items.clear(); }

    // The first item due by now that may leave; unsolicited lines wait while the phone is prompting
    // for a message or an answer is due.
    std::optional<Item> TakeDue(Clock::time_point now, bool prompting);
    // When an item may leave next; nothing while only input can move the phone on.
    std::optional<Clock::time_point> NextDue(bool prompting) const;

private:
    bool Holds(const Item& item, bool prompting) const;

    std::vector<Item> m_items;
    int m_replyDelayMs = 0;
};

} // namespace quillon
