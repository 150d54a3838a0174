#include "shell/HandOver.h"

#include "message/SmsRecord.h"
#include "platform/HandOverBlock.h"

namespace quillon {

HandOver::HandOver(const SmsRecord& templateMessage, QueueMessage queue)
    : m_template(templateMessage), m_queue(std::move(queue))
{
}

bool HandOver::Receive(uint32_t kind, std::string_view data) const
{
    const std::optional<HandOverBlock> block = HandOverBlock::Parse(kind, data);
    if (!block || !m_queue)
        return false;
    SmsRecord record = BuildMessage(m_template, *block);
    return m_queue(record);
}

SmsRecord HandOver::BuildMessage(const SmsRecord& templateMessage, const HandOverBlock& block)
{
    // Header, signature, sender, flags and times come from the template. The recipient is only the
    // number handed over: the template's recipient is whoever the compose page addressed last, and its
    // name would reach this message's header.
    SmsRecord record = templateMessage;
    record.recipient = Contact();
    record.recipient.intpref = block.intpref;
    record.recipient.oppref = block.oppref;
    record.recipient.numero = block.numero;
    record.text = block.text;
    record.provider = block.provider;
    record.state = SmsRecord::Waiting;
    return record;
}

} // namespace quillon
