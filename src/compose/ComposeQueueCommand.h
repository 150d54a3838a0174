#pragma once

#include "delivery/RouteCapabilities.h"

#include "contact/Contact.h"
#include "contact/MobileNumber.h"
#include "message/SmsRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

class GatewayProvider;
class Options;

// What the compose page has loaded from its fields when the user asks to queue the message.
struct ComposeQueueRequest
{
    std::string text;
    bool temporaryOn = false;
    MobileNumber temporary;
    // The selected phonebook contacts, in list order.
    std::vector<Contact> selected;
    bool copyToSender = false;
    // 0 when no sending time is set.
    int32_t scheduledTime = 0;
};

// The compose page's queue command: checks the text, the sender and the recipients, asks for the
// login when the provider needs one, and queues one copy of the template per recipient (plus the copy
// to the sender) in a single hand-over, so the queue is saved once. A failed check queues nothing.
class ComposeQueueCommand
{
public:
    struct Services
    {
        // Asks for the gateway login when none is stored; false when the user cancelled.
        std::function<bool(SmsRecord&)> ensureLogin;
        // Adds every record to the queue and saves it once.
        std::function<bool(const std::vector<SmsRecord>&)> queue;
    };

    // Message texts, in the order of the checks.
    static constexpr int kEmptyTextText = 32790;
    static constexpr int kSenderIncompleteText = 32795;
    static constexpr int kTemporaryIncompleteText = 32949;
    static constexpr int kTooLongText = 32900;
    static constexpr int kNoContactText = 32791;
    // %s: the recipient's name and number as the list shows them.
    static constexpr int kInvalidNumberText = 32960;

    ComposeQueueCommand(const Options& options, const GatewayProvider& provider);
    // The checks of the route the messages will go through.
    ComposeQueueCommand(const Options& options, const RouteCapabilities& route);

    // templ is the page's template message: it takes the text and times, and ends with the last
    // recipient set. True when the records were handed to the queue.
    bool Run(SmsRecord& templ, const ComposeQueueRequest& request, const Services& services) const;

private:
    const Options& m_options;
    RouteCapabilities m_route;
};

} // namespace quillon
