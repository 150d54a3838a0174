#include "delivery/mm/ModemManagerRoute.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "delivery/NetworkDeliveryStatus.h"
#include "message/SmsRecord.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace quillon {

namespace {

constexpr int kCommentText = 40900;
constexpr int kNoServiceText = 40901;
constexpr int kNoModemText = 40902;
constexpr int kModemMissingText = 40903; // %s: the identifier
constexpr int kDisabledText = 40904;
constexpr int kNotRegisteredText = 40905; // %s: the state
constexpr int kLockedText = 40906;
constexpr int kNoMessagingText = 40907;
constexpr int kModemFailedText = 40908;
constexpr int kCreateRefusedText = 40909; // %s: ModemManager's message
constexpr int kSendRefusedText = 40910;   // %s: ModemManager's message
constexpr int kUncertainText = 40911;
constexpr int kStoppedText = 40912;
constexpr int kBadNumberText = 40913;
constexpr int kNoAnswerText = 40914;
constexpr int kRefusedText = 40915; // %s: ModemManager's message
constexpr int kProbeText = 40916;
constexpr int kSignalText = 40917;
constexpr int kFirstStateText = 40920; // MMModemState -1 .. 11

using Client = ModemManagerClient;
using Status = ModemManagerClient::Status;

std::string stateName(int state)
{
    if (state < Client::kStateFailed || state > 11)
        return std::to_string(state);
    return StringTable::text(kFirstStateText + state - Client::kStateFailed);
}

// "+39..." for a number with its international prefix, else the digits as written.
std::optional<std::string> numberOf(const MobileNumber& to)
{
    const std::string digits = to.intpref + to.oppref + to.numero;
    if (digits.empty() || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return to.intpref.empty() ? digits : "+" + digits;
}

std::string ofModemManager(const Status& status)
{
    return Cp1252::fromUtf8(status.message.empty() ? status.errorName : status.message);
}

// Why a call that did not go through leaves the message waiting.
RouteOutcome notNowOf(const Status& status)
{
    switch (status.kind) {
    case Status::Kind::NoService:
        return RouteOutcome::NotNow(StringTable::text(kNoServiceText));
    case Status::Kind::Cancelled:
        return RouteOutcome::NotNow(StringTable::text(kStoppedText));
    case Status::Kind::NoAnswer:
        return RouteOutcome::NotNow(StringTable::text(kNoAnswerText));
    default:
        return RouteOutcome::NotNow(StringTable::filled(kRefusedText, {ofModemManager(status)}));
    }
}

int64_t timeOf(const std::string& iso)
{
    if (iso.empty())
        return 0;
    const QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

} // namespace

ModemManagerRoute::ModemManagerRoute(std::string dataFolder)
    : ModemManagerRoute(std::move(dataFolder), QDBusConnection::systemBus())
{
}

ModemManagerRoute::ModemManagerRoute(std::string dataFolder, QDBusConnection bus)
    : m_dataFolder(std::move(dataFolder)), m_bus(std::move(bus))
{
}

ModemManagerRoute::~ModemManagerRoute() = default;

std::string ModemManagerRoute::Comment() const
{
    return StringTable::text(kCommentText);
}

RouteCapabilities ModemManagerRoute::Capabilities() const
{
    RouteCapabilities caps;
    caps.alphabet = RouteCapabilities::Alphabet::Gsm7OrUcs2;
    caps.concatenates = true; // ModemManager joins the parts
    caps.senderName = false;  // the SIM's own number is the sender
    caps.deliveryReports = true;
    return caps;
}

void ModemManagerRoute::BeginRun()
{
    m_cancelled = false;
    m_settings = ModemManagerSettings::Load(m_dataFolder + "/options.ini", kName);
}

void ModemManagerRoute::EndRun()
{
    collectReports();
    // What has not reported by now is not waited for: its object goes, the SIM keeps no copy.
    std::vector<Awaited> rest;
    {
        std::lock_guard lock(m_mutex);
        rest = std::exchange(m_awaited, {});
    }
    Client client(m_bus);
    for (const Awaited& a : rest)
        client.DeleteSms(a.modemPath, a.smsPath);
}

void ModemManagerRoute::Cancel()
{
    m_cancelled = true;
}

std::optional<RouteOutcome> ModemManagerRoute::readyModem(const Client& client,
                                                          const ModemManagerSettings& settings,
                                                          Client::Modem& modem) const
{
    std::vector<Client::Modem> modems;
    const Status listed = client.Modems(modems);
    if (!listed.IsOk())
        return notNowOf(listed);
    if (modems.empty())
        return RouteOutcome::NotNow(StringTable::text(kNoModemText));
    auto chosen = modems.begin();
    if (!settings.modem.empty()) {
        chosen = std::find_if(modems.begin(), modems.end(), [&](const Client::Modem& m) {
            return m.equipmentIdentifier == settings.modem;
        });
        if (chosen == modems.end())
            return RouteOutcome::NotNow(
                StringTable::filled(kModemMissingText, {Cp1252::fromUtf8(settings.modem)}));
    }
    modem = *chosen;
    if (modem.state == Client::kStateFailed)
        return RouteOutcome::NotNow(StringTable::text(kModemFailedText));
    if (modem.state == Client::kStateLocked)
        return RouteOutcome::NotNow(StringTable::text(kLockedText));
    if (modem.state == Client::kStateDisabled || modem.state == Client::kStateDisabling)
        return RouteOutcome::NotNow(StringTable::text(kDisabledText));
    if (modem.state < Client::kStateRegistered)
        return RouteOutcome::NotNow(StringTable::filled(kNotRegisteredText, {stateName(modem.state)}));
    if (!modem.messaging)
        return RouteOutcome::NotNow(StringTable::text(kNoMessagingText));
    return std::nullopt;
}

RouteOutcome ModemManagerRoute::Send(const SmsRecord& sms, const SendSettings&)
{
    if (m_cancelled)
        return RouteOutcome::NotNow(StringTable::text(kStoppedText));
    const std::optional<std::string> number = numberOf(sms.recipient);
    if (!number)
        return RouteOutcome::Failed(StringTable::text(kBadNumberText));

    Client client(m_bus);
    client.SetCancelFlag(&m_cancelled);
    Client::Modem modem;
    if (auto notReady = readyModem(client, m_settings, modem))
        return *notReady;

    Client::NewSms request;
    request.number = *number;
    // The header once, as the compose page counts it for a route that joins the parts.
    request.text = Cp1252::toUtf8(sms.Expand(sms.header, 1, 1, 0) + sms.Body());
    request.validityMinutes = m_settings.validityDays * 24 * 60;
    request.deliveryReport = m_settings.deliveryReports;
    std::string smsPath;
    const Status created = client.CreateSms(modem.path, request, smsPath);
    if (created.kind == Status::Kind::Refused)
        return RouteOutcome::Failed(StringTable::filled(kCreateRefusedText, {ofModemManager(created)}));
    if (!created.IsOk())
        return notNowOf(created); // nothing went out

    const int timeoutMs = m_settings.sendTimeoutSeconds * 1000;
    const Status sent = client.SendSms(smsPath, timeoutMs);
    switch (sent.kind) {
    case Status::Kind::Ok:
        break;
    case Status::Kind::NoService:
        return notNowOf(sent); // gone before the message was handed over
    case Status::Kind::Refused:
        client.DeleteSms(modem.path, smsPath);
        return RouteOutcome::Failed(StringTable::filled(kSendRefusedText, {ofModemManager(sent)}));
    case Status::Kind::Cancelled:
        // Once asked, ModemManager may send it anyway: never sent twice.
        return RouteOutcome::Failed(StringTable::text(kStoppedText));
    case Status::Kind::NoAnswer:
        return RouteOutcome::Failed(StringTable::text(kUncertainText));
    }

    // The answer may come before the object says so: its state is awaited.
    Client::Sms state;
    const QDeadlineTimer deadline(timeoutMs);
    Client plain(m_bus);
    for (;;) {
        const Status read = plain.SmsProperties(smsPath, state);
        if (!read.IsOk())
            return RouteOutcome::Sent(); // the answer said sent; no reference to match reports with
        if (state.state == Client::kSmsSent)
            break;
        if (state.state != Client::kSmsSending || deadline.hasExpired())
            return RouteOutcome::Failed(StringTable::text(kUncertainText));
        QThread::msleep(20);
    }
    const std::string reference = std::to_string(state.messageReference);
    if (m_settings.deliveryReports) {
        std::lock_guard lock(m_mutex);
        m_awaited.push_back({modem.path, smsPath, reference, Client::kDeliveryUnknown});
    } else {
        plain.DeleteSms(modem.path, smsPath);
    }
    collectReports();
    return RouteOutcome::Sent({reference});
}

void ModemManagerRoute::collectReports()
{
    std::vector<Awaited> awaited;
    {
        std::lock_guard lock(m_mutex);
        awaited = std::exchange(m_awaited, {});
    }
    if (awaited.empty())
        return;
    Client client(m_bus);
    std::vector<Awaited> still;
    std::vector<DeliveryReport> reports;
    for (Awaited& a : awaited) {
        Client::Sms sms;
        const Status read = client.SmsProperties(a.smsPath, sms);
        if (read.kind == Status::Kind::Refused)
            continue; // the object is gone: nothing more will come of it
        if (!read.IsOk() || sms.deliveryState == Client::kDeliveryUnknown ||
            sms.deliveryState == a.lastDelivery) {
            still.push_back(a);
            continue;
        }
        a.lastDelivery = sms.deliveryState;
        DeliveryReport r;
        r.reference = a.reference;
        r.state = NetworkDeliveryStatus::StateOf(static_cast<int>(sms.deliveryState));
        r.time = timeOf(sms.dischargeTimestamp);
        r.reason = NetworkDeliveryStatus::ReasonOf(static_cast<int>(sms.deliveryState));
        reports.push_back(r);
        if (r.state == DeliveryReport::State::Pending)
            still.push_back(a);
        else
            client.DeleteSms(a.modemPath, a.smsPath);
    }
    std::lock_guard lock(m_mutex);
    m_awaited.insert(m_awaited.begin(), still.begin(), still.end());
    m_reports.insert(m_reports.end(), reports.begin(), reports.end());
}

std::vector<DeliveryReport> ModemManagerRoute::TakeReports()
{
    collectReports();
    std::lock_guard lock(m_mutex);
    return std::exchange(m_reports, {});
}

std::string ModemManagerRoute::Check()
{
    const ModemManagerSettings settings = ModemManagerSettings::Load(m_dataFolder + "/options.ini", kName);
    Client client(m_bus);
    Client::Modem modem;
    const std::optional<RouteOutcome> notReady = readyModem(client, settings, modem);
    if (modem.path.empty()) {
        m_checkDetails.clear();
        return notReady ? notReady->reason : std::string();
    }
    m_checkDetails = StringTable::filled(
        kProbeText, {Cp1252::fromUtf8(modem.manufacturer), Cp1252::fromUtf8(modem.model),
                     Cp1252::fromUtf8(modem.equipmentIdentifier), stateName(modem.state),
                     StringTable::filled(kSignalText, {std::to_string(modem.signalQuality)})});
    return notReady ? notReady->reason : std::string();
}

std::string ModemManagerRoute::CheckDetails() const
{
    return m_checkDetails;
}

} // namespace quillon
