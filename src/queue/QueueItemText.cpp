#include "queue/QueueItemText.h"

#include "common/StringTable.h"
#include "message/Placeholders.h"
#include "message/SmsRecord.h"

namespace quillon {

std::string QueueItemText::Number(const SmsRecord& sms)
{
    const Contact& r = sms.recipient;
    return "+" + r.intpref + "-" + r.oppref + "-" + r.numero;
}

std::string QueueItemText::ItemText(const SmsRecord& sms)
{
    if (!sms.recipient.nome.empty())
        return sms.recipient.GetShortText();
    return Number(sms);
}

std::array<std::string, QueueItemText::kLineCount> QueueItemText::DetailLines(const SmsRecord& sms)
{
    return {
        sms.time == 0 ? StringTable::text(kAsSoonAsPossibleText)
                      : Placeholders::FormatLocalTime(sms.time, kTimePattern),
        Number(sms),
        sms.sender.nome,
        sms.header.empty() ? StringTable::text(kNoHeaderText) : sms.header,
        sms.text,
        sms.signature.empty() ? StringTable::text(kNoSignatureText) : sms.signature,
    };
}

std::optional<QueuePicture> QueueItemText::DetailPicture(int line)
{
    switch (line) {
    case 0:
        return QueuePicture::TimeLine;
    case 1:
        return QueuePicture::NumberLine;
    case 2:
        return QueuePicture::SenderLine;
    default:
        return std::nullopt;
    }
}

std::string QueueItemText::ReferencesLine(const std::vector<std::string>& references)
{
    if (references.empty())
        return {};
    std::string joined;
    for (const std::string& reference : references) {
        if (!joined.empty())
            joined += ", ";
        joined += reference;
    }
    return StringTable::filled(references.size() == 1 ? kReferenceText : kReferencesText, {joined});
}

QueuePicture QueueItemText::PictureFor(const SmsRecord& sms, SmsQueue::List list)
{
    if (list == SmsQueue::List::Archive)
        return QueuePicture::Sent;
    switch (sms.state) {
    case SmsRecord::Waiting:
        return sms.time != 0 ? QueuePicture::WaitingWithTime : QueuePicture::Waiting;
    case SmsRecord::Sending:
        return QueuePicture::Sending;
    default:
        // Disabled, and failed in an earlier run.
        return QueuePicture::Disabled;
    }
}

} // namespace quillon
