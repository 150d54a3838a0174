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

std::string QueueItemText::DeliveryLine(const std::vector<std::optional<DeliveryReport>>& reports)
{
    bool any = false, all = !reports.empty();
    int64_t last = 0;
    for (const std::optional<DeliveryReport>& report : reports) {
        if (report && report->state == DeliveryReport::State::Failed)
            return StringTable::filled(kNotDeliveredText, {report->reason});
        any = any || report.has_value();
        if (!report || report->state != DeliveryReport::State::Delivered)
            all = false;
        else
            last = std::max(last, report->time);
    }
    if (all)
        return StringTable::filled(kDeliveredText,
                                   {Placeholders::FormatLocalTime(static_cast<int32_t>(last), kTimePattern)});
    return any ? StringTable::text(kPendingText) : std::string();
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
