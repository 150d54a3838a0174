#include "delivery/kdeconnect/KdeConnectRoute.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "message/SmsRecord.h"

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

constexpr int kCommentText = 40950;
constexpr int kNoDaemonText = 40952;
constexpr int kNoPhoneText = 40953;
constexpr int kUnreachableText = 40954; // %s: the phone's name
constexpr int kUnpairedText = 40955;
constexpr int kNoPluginText = 40956;
constexpr int kRefusedText = 40957; // %s: the phone, %s: the daemon's words
constexpr int kUncertainText = 40958;
constexpr int kStoppedText = 40959;
constexpr int kBadNumberText = 40960;
constexpr int kChosenGoneText = 40961;
constexpr int kDetailsText = 40962;
constexpr int kReachableText = 40963;
constexpr int kNotReachableText = 40964;
constexpr int kPairedText = 40965;
constexpr int kNotPairedText = 40966;
constexpr int kPluginText = 40967;
constexpr int kNoPluginShortText = 40968;

std::string nameOf(const KdeConnectClient::Device& d)
{
    return Cp1252::fromUtf8(d.name.empty() ? d.id : d.name);
}

bool canSend(const KdeConnectClient::Device& d)
{
    return d.paired && d.reachable && d.sms;
}

// The number as the phone dials it: international when the record has a country code.
std::optional<std::string> numberOf(const MobileNumber& to)
{
    const std::string digits = to.intpref + to.oppref + to.numero;
    if (digits.empty() || digits.size() > 20 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return to.intpref.empty() ? digits : "+" + digits;
}

// Why the phone cannot send now; empty when it can.
std::string notReadyReason(const KdeConnectClient::Device& d)
{
    if (!d.paired)
        return StringTable::filled(kUnpairedText, {nameOf(d)});
    if (!d.reachable)
        return StringTable::filled(kUnreachableText, {nameOf(d)});
    if (!d.sms)
        return StringTable::filled(kNoPluginText, {nameOf(d)});
    return {};
}

} // namespace

KdeConnectRoute::KdeConnectRoute(std::string dataFolder, QDBusConnection bus)
    : m_dataFolder(std::move(dataFolder)), m_client(std::move(bus))
{
    m_settings = Settings();
}

std::string KdeConnectRoute::Comment() const
{
    return StringTable::text(kCommentText);
}

std::string KdeConnectRoute::DeliveredToPhoneText()
{
    return StringTable::text(kDeliveredToPhoneText);
}

RouteCapabilities KdeConnectRoute::Capabilities() const
{
    RouteCapabilities caps;
    // The phone cuts and joins a long text itself, in the network's alphabets.
    caps.alphabet = RouteCapabilities::Alphabet::Gsm7OrUcs2;
    caps.concatenates = true;
    caps.senderName = false;
    caps.deliveryReports = false;
    return caps;
}

KdeConnectSettings KdeConnectRoute::Settings() const
{
    return KdeConnectSettings::Load(optionsFile(), kName);
}

bool KdeConnectRoute::SaveSettings(const KdeConnectSettings& settings) const
{
    return settings.Save(optionsFile(), kName);
}

std::vector<KdeConnectRoute::Phone> KdeConnectRoute::Phones() const
{
    std::vector<Phone> phones;
    if (const auto devices = m_client.Devices())
        for (const auto& d : *devices)
            if (canSend(d))
                phones.push_back({d.id, nameOf(d)});
    return phones;
}

void KdeConnectRoute::BeginRun()
{
    m_cancelled = false;
    m_settings = Settings();
}

void KdeConnectRoute::EndRun() {}

void KdeConnectRoute::Cancel()
{
    m_cancelled = true;
}

std::optional<RouteOutcome> KdeConnectRoute::findTarget(Target& target) const
{
    if (m_settings.deviceId.empty()) {
        const auto devices = m_client.Devices();
        if (!devices)
            return RouteOutcome::NotNow(StringTable::text(kNoDaemonText));
        auto ready = std::find_if(devices->begin(), devices->end(), canSend);
        if (ready == devices->end()) {
            // A paired phone that is away says more than "no phone".
            auto paired = std::find_if(devices->begin(), devices->end(),
                                       [](const KdeConnectClient::Device& d) { return d.paired; });
            if (paired == devices->end())
                return RouteOutcome::NotNow(StringTable::text(kNoPhoneText));
            target.device = *paired;
            return RouteOutcome::NotNow(notReadyReason(*paired));
        }
        target.device = *ready;
    } else {
        const auto device = m_client.DeviceById(m_settings.deviceId);
        if (!device)
            return RouteOutcome::NotNow(
                StringTable::text(m_client.DaemonPresent() ? kChosenGoneText : kNoDaemonText));
        target.device = *device;
        if (const std::string reason = notReadyReason(*device); !reason.empty())
            return RouteOutcome::NotNow(reason);
    }
    target.form = m_client.SmsFormOf(target.device.id);
    if (target.form == KdeConnectClient::SmsForm::None)
        return RouteOutcome::NotNow(StringTable::filled(kNoPluginText, {nameOf(target.device)}));
    return std::nullopt;
}

RouteOutcome KdeConnectRoute::Send(const SmsRecord& sms, const SendSettings&)
{
    if (m_cancelled)
        return RouteOutcome::NotNow(StringTable::text(kStoppedText));
    const auto number = numberOf(sms.recipient);
    if (!number)
        return RouteOutcome::Failed(StringTable::text(kBadNumberText));
    Target target;
    if (auto notReady = findTarget(target))
        return *notReady;
    // The header once, as the compose page counts it for a route that joins the parts.
    const std::string text = Cp1252::toUtf8(sms.Expand(sms.header, 1, 1, 0) + sms.Body());
    const auto result = m_client.SendSms(target.device.id, target.form, *number, text, &m_cancelled);
    using Kind = KdeConnectClient::SendResult::Kind;
    switch (result.kind) {
    case Kind::Sent: {
        RouteOutcome sent = RouteOutcome::Sent();
        sent.sentNote = DeliveredToPhoneText();
        return sent;
    }
    case Kind::NotDelivered:
        return RouteOutcome::NotNow(m_client.DaemonPresent()
                                        ? StringTable::filled(kUnreachableText, {nameOf(target.device)})
                                        : StringTable::text(kNoDaemonText));
    case Kind::Refused:
        return RouteOutcome::Failed(
            StringTable::filled(kRefusedText, {nameOf(target.device), Cp1252::fromUtf8(result.error)}));
    case Kind::Uncertain:
    case Kind::Cancelled:
        // Sent again, the phone could send it twice.
        return RouteOutcome::Failed(StringTable::filled(kUncertainText, {nameOf(target.device)}));
    }
    return RouteOutcome::Failed(StringTable::filled(kUncertainText, {nameOf(target.device)}));
}

std::string KdeConnectRoute::Check()
{
    m_settings = Settings();
    Target target;
    const auto notReady = findTarget(target);
    m_checkDetails.clear();
    if (!target.device.id.empty()) {
        const auto& d = target.device;
        m_checkDetails = StringTable::filled(
            kDetailsText, {nameOf(d), StringTable::text(d.reachable ? kReachableText : kNotReachableText),
                           StringTable::text(d.paired ? kPairedText : kNotPairedText),
                           StringTable::text(d.sms && target.form != KdeConnectClient::SmsForm::None
                                                 ? kPluginText
                                                 : kNoPluginShortText)});
    }
    return notReady ? notReady->reason : std::string();
}

std::string KdeConnectRoute::CheckDetails() const
{
    return m_checkDetails;
}

} // namespace quillon
