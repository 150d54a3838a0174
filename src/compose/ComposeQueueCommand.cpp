#include "compose/ComposeQueueCommand.h"

#include "delivery/RouteCounters.h"
#include "delivery/web/GatewayRoute.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "gateway/GatewayProvider.h"
#include "settings/Options.h"

namespace quillon {

namespace {

void warn(int textId, MessageBox::Icon icon)
{
    MessageBox::ask(textId, kTitleAttenzione, icon, MessageBox::Buttons::Ok);
}

// Names the recipient whose number cannot be sent to, as "Anna (+39 347 12ab34)".
void warnInvalidNumber(const MobileNumber& number)
{
    std::string who = number.nome.empty() ? std::string() : number.nome + " ";
    who += "(+" + number.intpref + " " + number.oppref + " " + number.numero + ")";
    MessageBox::ask(StringTable::filled(ComposeQueueCommand::kInvalidNumberText, {who}), kTitleAttenzione,
                    MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
}

} // namespace

ComposeQueueCommand::ComposeQueueCommand(const Options& options, const GatewayProvider& provider)
    : ComposeQueueCommand(options, GatewayRoute::CapabilitiesOf(provider))
{
}

ComposeQueueCommand::ComposeQueueCommand(const Options& options, const RouteCapabilities& route)
    : m_options(options), m_route(route)
{
}

bool ComposeQueueCommand::Run(SmsRecord& templ, const ComposeQueueRequest& request,
                              const Services& services) const
{
    if (request.text.empty()) {
        warn(kEmptyTextText, MessageBox::Icon::None);
        return false;
    }
    if (request.copyToSender && !m_options.defaultMessage.sender.IsComplete()) {
        warn(kSenderIncompleteText, MessageBox::Icon::Warning);
        return false;
    }

    templ.text = request.text;
    templ.time = request.scheduledTime;
    // A provider that schedules on its side takes every message at once.
    templ.dueTime = m_route.timerOnRoute ? 0 : templ.time;

    const bool checkLength = !m_options.allowSplitting;
    const auto loggedIn = [&] {
        if (!m_route.needsLogin)
            return true;
        return services.ensureLogin && services.ensureLogin(templ);
    };

    // Every record is collected first and handed over at the end: a failed check queues nothing and
    // the queue is saved once.
    std::vector<SmsRecord> records;
    if (request.temporaryOn) {
        if (!request.temporary.IsComplete()) {
            warn(kTemporaryIncompleteText, MessageBox::Icon::Warning);
            return false;
        }
        if (!request.temporary.HasOnlyDigits()) {
            warnInvalidNumber(request.temporary);
            return false;
        }
        templ.recipient.AssignFrom(request.temporary);
        if (checkLength && !RouteCounters::Fits(templ, m_route)) {
            warn(kTooLongText, MessageBox::Icon::None);
            return false;
        }
        if (!loggedIn())
            return false;
        records.push_back(templ);
    } else {
        // The header and signature may name the recipient, so each contact is measured on its own.
        if (checkLength) {
            for (const Contact& contact : request.selected) {
                templ.recipient = contact;
                if (!RouteCounters::Fits(templ, m_route)) {
                    warn(kTooLongText, MessageBox::Icon::None);
                    return false;
                }
            }
        }
        if (request.selected.empty()) {
            warn(kNoContactText, MessageBox::Icon::None);
            return false;
        }
        for (const Contact& contact : request.selected) {
            if (!contact.HasOnlyDigits()) {
                warnInvalidNumber(contact);
                return false;
            }
        }
        if (!loggedIn())
            return false;
        records.reserve(request.selected.size() + 1);
        for (const Contact& contact : request.selected) {
            templ.recipient = contact;
            records.push_back(templ);
        }
    }

    // One copy for the sender however many recipients there are; the template keeps its last
    // recipient.
    if (request.copyToSender) {
        SmsRecord copy = templ;
        copy.recipient = m_options.defaultMessage.sender;
        records.push_back(std::move(copy));
    }

    return services.queue && services.queue(records);
}

} // namespace quillon
