#pragma once

#include "delivery/DeliveryReport.h"

#include "queue/QueuePicture.h"
#include "queue/SmsQueue.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

class SmsRecord;

// What the queue tree shows of one record: the item's text, its six detail lines and the pictures, and
// the line of the references its route got back.
// Windows-1252 texts, local times.
class QueueItemText
{
public:
    static constexpr int kLineCount = 6;
    static constexpr const char* kTimePattern = "%H:%M %d-%m-%Y";

    // Texts (string table).
    static constexpr int kWaitingFolderText = 32817;
    static constexpr int kSentFolderText = 32816;
    static constexpr int kAsSoonAsPossibleText = 32935;
    static constexpr int kNoHeaderText = 32821;
    static constexpr int kNoSignatureText = 32865;
    static constexpr int kReferenceText = 40620;
    static constexpr int kReferencesText = 40621;
    // %s: when; why.
    static constexpr int kDeliveredText = 40622;
    static constexpr int kNotDeliveredText = 40623;
    static constexpr int kPendingText = 40624;

    // "+intpref-oppref-numero" of the recipient.
    static std::string Number(const SmsRecord& sms);
    // The recipient's short text when it has a name, otherwise its number.
    static std::string ItemText(const SmsRecord& sms);
    // Time (or "send as soon as possible"), number, sender's name, header, text and signature, with
    // stand-ins for an empty header or signature.
    static std::array<std::string, kLineCount> DetailLines(const SmsRecord& sms);
    // The pictures of the detail lines: clock, phone and letter M; the last three have none.
    static std::optional<QueuePicture> DetailPicture(int line);
    // "Identificativo: F12", or "Identificativi: F12, F13" for several; empty without any.
    static std::string ReferencesLine(const std::vector<std::string>& references);
    // What the network said of a sent message's parts: delivered (with the time of the last part),
    // not delivered (with the reason), or still on its way; empty when nothing has been said.
    static std::string DeliveryLine(const std::vector<std::optional<DeliveryReport>>& reports);
    // The picture a record's item starts with when the tree is built: sent, waiting (with a clock when it
    // has a time), being sent, or the empty box for everything else.
    static QueuePicture PictureFor(const SmsRecord& sms, SmsQueue::List list);
};

} // namespace quillon
