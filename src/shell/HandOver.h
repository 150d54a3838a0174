#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quillon {

class SmsRecord;
struct HandOverBlock;

// Messages handed over by other processes become queued messages, built from the main window's
// template like a message composed by hand.
class HandOver
{
public:
    // Adds the record to the queue; true when it was queued.
    using QueueMessage = std::function<bool(SmsRecord& record)>;

    // Both belong to the main window and outlive this object.
    HandOver(const SmsRecord& templateMessage, QueueMessage queue);

    // The answer to the sender: true (1) when the message was queued; a block of another kind or one
    // that does not hold five strings queues nothing and answers false (0).
    bool Receive(uint32_t kind, std::string_view data) const;

    // A copy of the template with the block's recipient number, text and provider.
    static SmsRecord BuildMessage(const SmsRecord& templateMessage, const HandOverBlock& block);

private:
    const SmsRecord& m_template;
    QueueMessage m_queue;
};

} // namespace quillon
