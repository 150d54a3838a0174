#include "delivery/modem/ModemRoute.h"

#include "common/StringTable.h"
#include "delivery/NetworkDeliveryStatus.h"
#include "delivery/modem/PinPrompt.h"
#include "delivery/modem/PinSource.h"
#include "delivery/modem/SmsSubmitPdu.h"
#include "delivery/modem/StatusReportPdu.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"
#include "platform/ModemManagerPorts.h"
#include "settings/Credentials.h"

#include "common/IniFile.h"

#include <cstdlib>

namespace quillon {

namespace {

constexpr int kCommentText = 40800;
constexpr int kPartText = 40801;      // Parte %s di %s: %s
constexpr int kStoppedText = 40802;   // the user stopped the run
constexpr int kUncertainText = 40803; // no answer once the part was out
constexpr int kProbeText = 40804;     // the lines of "Prova"
constexpr int kSignalText = 40805;
constexpr int kRegisteredText = 40806;
constexpr int kNotRegisteredText = 40807;
constexpr int kManagedText = 40808; // %s: the device
constexpr int kSimReadyText = 40809;
constexpr int kSimPinText = 40810;
constexpr int kSimPukText = 40811;

// The remembered PIN stands in passwd.ini under the route's name, as a login's password.
constexpr const char* kPinLogin = "SIM";
constexpr const char* kReferenceKey = "NextReference";

std::string ofPart(size_t k, size_t n, const std::string& reason)
{
    return n > 1 ? StringTable::filled(kPartText, {std::to_string(k), std::to_string(n), reason}) : reason;
}

std::string bars(int signal)
{
    if (signal < 0 || signal > 31)
        return "?";
    const int filled = signal == 0 ? 0 : 1 + signal * 4 / 31;
    return std::string(static_cast<size_t>(filled), '|') + std::string(static_cast<size_t>(5 - filled), '.');
}

} // namespace

// The PIN the session asks for: the remembered one first, unless the SIM refused a PIN this run (three
// refusals lock a SIM, so a stored PIN is never tried again by itself), then the user.
class ModemRoute::StoredPin : public PinSource
{
public:
    StoredPin(ModemRoute& route) : m_route(route) {}
    std::optional<std::string> Pin(bool refusedBefore) override
    {
        Credentials credentials(m_route.m_dataFolder);
        if (refusedBefore && m_tried)
            credentials.ForgetCredentials(kName);
        std::string login, pin;
        if (!refusedBefore && !m_tried && credentials.LoadCredentials(kName, login, pin) && !pin.empty()) {
            m_tried = true;
            return pin;
        }
        m_tried = false;
        if (!m_route.m_prompt)
            return std::nullopt;
        const auto answer =
            m_route.m_prompt->Ask(kName, refusedBefore, [this] { return m_route.m_cancelled.load(); });
        if (!answer)
            return std::nullopt;
        if (answer->remember)
            credentials.SaveCredentials(kName, kPinLogin, answer->pin);
        return answer->pin;
    }

private:
    ModemRoute& m_route;
    bool m_tried = false;
};

ModemSession::Tuning ModemRoute::DefaultTuning()
{
    ModemSession::Tuning tuning;
    // Kept on the SIM, a report that comes while no run is open is read at the next one.
    tuning.storeReports = true;
    return tuning;
}

ModemRoute::ModemRoute(std::string dataFolder, ModemSession::Tuning tuning)
    : m_dataFolder(std::move(dataFolder)), m_tuning(tuning), m_managed([](const std::string& device) {
          return ModemManagerPorts(QDBusConnection::systemBus()).Holds(device);
      })
{
}

ModemRoute::~ModemRoute() = default;

std::string ModemRoute::Comment() const
{
    return StringTable::text(kCommentText);
}

RouteCapabilities ModemRoute::Capabilities() const
{
    RouteCapabilities caps;
    caps.alphabet = RouteCapabilities::Alphabet::Gsm7OrUcs2;
    caps.concatenates = true;
    caps.senderName = false; // the SIM's own number is the sender
    caps.deliveryReports = true;
    return caps;
}

void ModemRoute::BeginRun()
{
    m_cancelled = false;
    m_settings = ModemSettings::Load(m_dataFolder + "/options.ini", kName);
}

void ModemRoute::EndRun()
{
    collectReports();
    std::lock_guard lock(m_mutex);
    if (m_session)
        m_session->Close();
    m_session.reset();
}

void ModemRoute::Cancel()
{
    m_cancelled = true;
    std::lock_guard lock(m_mutex);
    if (m_session)
        m_session->Cancel();
}

std::optional<RouteOutcome> ModemRoute::ensureOpen()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_session && m_session->IsOpen())
            return std::nullopt;
    }
    // Two programs talking AT on one port garble each other's answers: ModemManager is left alone. Asked
    // when the line is to be opened, once a run.
    if (!m_settings.device.empty() && m_managed && m_managed(m_settings.device))
        return RouteOutcome::NotNow(StringTable::filled(kManagedText, {m_settings.device}));
    {
        std::lock_guard lock(m_mutex);
        ModemSession::Tuning tuning = m_tuning;
        tuning.storeReports = tuning.storeReports && m_settings.deliveryReports;
        m_session = std::make_unique<ModemSession>(m_settings, tuning);
    }
    StoredPin pins(*this);
    const ModemSession::Result opened = m_session->Open(&pins);
    if (opened.pinRefused)
        Credentials(m_dataFolder).ForgetCredentials(kName);
    if (opened.IsOk()) {
        if (m_settings.deliveryReports)
            readStoredReports();
        return std::nullopt;
    }
    // Nothing went out: the message waits, whatever kept the modem from opening.
    return RouteOutcome::NotNow(opened.kind == ModemSession::Result::Kind::Cancelled
                                    ? StringTable::text(kStoppedText)
                                    : opened.reason);
}

uint8_t ModemRoute::nextReference()
{
    // Kept across runs, so that two long messages in a row never share one.
    const std::string file = m_dataFolder + "/options.ini";
    const int next = IniFile(file).GetInt(kName, kReferenceKey, 0) & 0xFF;
    IniFile(file).WriteInt(kName, kReferenceKey, (next + 1) & 0xFF);
    return static_cast<uint8_t>(next);
}

RouteOutcome ModemRoute::Send(const SmsRecord& sms, const SendSettings&)
{
    if (m_cancelled)
        return RouteOutcome::NotNow(StringTable::text(kStoppedText));
    // The header once, as the compose page counts it for a route that joins the parts.
    const std::string text = sms.Expand(sms.header, 1, 1, 0) + sms.Body();
    SubmitSettings submit;
    submit.serviceCentre = m_settings.serviceCentre;
    submit.validityMinutes = m_settings.validityDays * 24 * 60;
    submit.statusReport = m_settings.deliveryReports;
    if (SmsSubmitPdu::Split(text).size() > 1)
        submit.concatReference = nextReference();
    const std::vector<SubmitPart> parts = SmsSubmitPdu::Encode(text, sms.recipient, submit);
    if (parts.empty())
        return RouteOutcome::Failed(StringTable::text(SendSmartProvider::kNoPartsText));
    if (auto notOpen = ensureOpen())
        return *notOpen;

    std::vector<std::string> references;
    for (size_t i = 0; i < parts.size(); ++i) {
        const ModemSession::Result sent = m_session->SendPart(parts[i], m_settings.sendTimeoutSeconds * 1000);
        collectReports();
        if (sent.IsOk()) {
            references.push_back(std::to_string(sent.reference));
            continue;
        }
        using Kind = ModemSession::Result::Kind;
        const bool nothingOut = i == 0 && !sent.uncertain;
        if (sent.kind == Kind::Cancelled)
            return nothingOut
                       ? RouteOutcome::NotNow(StringTable::text(kStoppedText))
                       : RouteOutcome::Failed(ofPart(i + 1, parts.size(), StringTable::text(kStoppedText)));
        if (sent.uncertain)
            return RouteOutcome::Failed(ofPart(i + 1, parts.size(), StringTable::text(kUncertainText)));
        if (sent.kind == Kind::FailedForNow && nothingOut)
            return RouteOutcome::NotNow(sent.reason);
        return RouteOutcome::Failed(ofPart(i + 1, parts.size(), sent.reason));
    }
    return RouteOutcome::Sent(std::move(references));
}

void ModemRoute::takeReport(const std::string& pdu)
{
    const std::optional<StatusReport> report = StatusReportPdu::Decode(pdu);
    if (!report)
        return;
    DeliveryReport r;
    r.reference = std::to_string(report->reference);
    r.state = NetworkDeliveryStatus::StateOf(report->status);
    r.time = report->dischargeTime;
    r.reason = NetworkDeliveryStatus::ReasonOf(report->status);
    std::lock_guard lock(m_mutex);
    m_reports.push_back(std::move(r));
}

void ModemRoute::readStoredReports()
{
    // The reports the modem kept while no run was open: listed ("+CMGL: <index>,<stat>,,<length>" and
    // the PDU on the next line), taken, and removed from the SIM so that it does not fill up.
    AtChannel& channel = m_session->Channel();
    const AtReply list = channel.Command("AT+CMGL=4", 10000);
    if (!list.IsOk())
        return;
    std::vector<std::string> indexes;
    for (size_t i = 0; i + 1 < list.lines.size(); ++i) {
        const std::string& line = list.lines[i];
        if (line.rfind("+CMGL:", 0) != 0)
            continue;
        const std::string index = line.substr(6, line.find(',') - 6);
        const std::string& pdu = list.lines[i + 1];
        ++i;
        if (!StatusReportPdu::Decode(pdu))
            continue; // a received message, not ours to touch
        takeReport(pdu);
        indexes.push_back(index);
    }
    for (const std::string& index : indexes)
        channel.Command("AT+CMGD=" + index, 5000);
}

void ModemRoute::collectReports()
{
    std::vector<AtUnsolicited> lines;
    {
        std::lock_guard lock(m_mutex);
        if (!m_session)
            return;
        lines = m_session->Channel().TakeUnsolicited();
    }
    for (const AtUnsolicited& u : lines) {
        std::string pdu = u.pdu;
        if (u.line.rfind("+CDSI:", 0) == 0) {
            // A report the modem kept: "+CDSI: <memory>,<index>"; read, then removed from the SIM.
            const size_t comma = u.line.rfind(',');
            if (comma == std::string::npos)
                continue;
            const std::string index = u.line.substr(comma + 1);
            const std::string memory = u.line.substr(6, comma - 6);
            if (index.empty() || index.find_first_not_of("0123456789 ") != std::string::npos)
                continue;
            m_session->Channel().Command("AT+CPMS=" + memory, 5000);
            const AtReply read = m_session->Channel().Command("AT+CMGR=" + index, 5000);
            if (read.IsOk() && read.lines.size() >= 2)
                pdu = read.lines[1];
            m_session->Channel().Command("AT+CMGD=" + index, 5000);
        } else if (u.line.rfind("+CDS:", 0) != 0) {
            continue;
        }
        takeReport(pdu);
    }
}

std::vector<DeliveryReport> ModemRoute::TakeReports()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_reports, {});
}

std::string ModemRoute::Check()
{
    const ModemSettings settings = ModemSettings::Load(m_dataFolder + "/options.ini", kName);
    if (!settings.device.empty() && m_managed && m_managed(settings.device)) {
        m_checkDetails.clear();
        return StringTable::filled(kManagedText, {settings.device});
    }
    ModemSession probe(settings, m_tuning);
    const ModemSession::ProbeResult p = probe.Probe();
    if (!p.problem.empty()) {
        m_checkDetails.clear();
        return p.problem;
    }
    const std::string network = p.registration == 1 || p.registration == 5
                                    ? StringTable::filled(kRegisteredText, {p.operatorName})
                                    : StringTable::text(kNotRegisteredText);
    const std::string sim = p.simState == "READY"     ? StringTable::text(kSimReadyText)
                            : p.simState == "SIM PIN" ? StringTable::text(kSimPinText)
                            : p.simState == "SIM PUK" ? StringTable::text(kSimPukText)
                                                      : p.simState;
    m_checkDetails = StringTable::filled(kProbeText, {p.manufacturer, p.model, sim, network,
                                                      StringTable::filled(kSignalText, {bars(p.signal)}),
                                                      p.serviceCentre});
    return {};
}

std::string ModemRoute::CheckDetails() const
{
    return m_checkDetails;
}

} // namespace quillon
