#include "ModemSession.h"

#include "common/StringTable.h"
#include "delivery/modem/ModemErrorText.h"
#include "delivery/modem/PinSource.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = ModemSession::Result::Kind;
using Status = AtReply::Status;

enum TextId {
    NoDevice = 40723,
    NoPermission = 40724,
    NotSerial = 40725,
    NoAnswer = 40726,
    LineGone = 40727,
    CommandTimedOut = 40728,
    CommandRefused = 40729,
    PinMissing = 40730,
    PinRefused = 40731,
    PukWanted = 40732,
    OtherCode = 40733,
    NotRegistered = 40734,
    RegistrationDenied = 40735,
    NoPduMode = 40736,
    NoServiceCentre = 40737,
    Cancelled = 40738,
    PartRefused = 40739,
    BadPdu = 40743,
    CommandRefusedWhy = 40759,
};

constexpr int wakeTimeoutMs = 2000;
constexpr int wakeAttempts = 3;
// The SIM takes a PIN at most this often in one opening; it blocks itself after three wrong ones anyway.
constexpr int pinAttempts = 3;
constexpr int cmeSimBusy = 14;
constexpr int cmeWrongPassword = 16;
constexpr int stateDenied = 3;

ModemSession::Result Make(Kind kind, std::string reason = {})
{
    ModemSession::Result result;
    result.kind = kind;
    result.reason = std::move(reason);
    return result;
}

struct Field
{
    std::string text;
    bool quoted = false;
};

// The comma-separated fields of a value such as 0,0,"I TIM",7; commas inside quotes stay.
std::vector<Field> FieldsOf(const std::string& value)
{
    std::vector<Field> fields(1);
    bool inQuotes = false;
    for (char c : value) {
        if (c == '"') {
            inQuotes = !inQuotes;
            fields.back().quoted = true;
        } else if (c == ',' && !inQuotes) {
            fields.emplace_back();
        } else if (inQuotes || c != ' ') {
            fields.back().text += c;
        }
    }
    return fields;
}

int NumberOf(const Field& field)
{
    if (field.quoted || field.text.empty() || field.text.size() > 6 ||
        !std::all_of(field.text.begin(), field.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(field.text);
}

// The <stat> of a reply to AT+CREG? / AT+CEREG? ("+CREG: <n>,<stat>[,...]"). An unsolicited "+CREG: 1"
// that slipped into the reply has its state first and is passed over.
int RegistrationOf(const AtReply& reply, const std::string& name)
{
    for (const std::string& line : reply.lines) {
        if (!line.starts_with(name + ":"))
            continue;
        const std::vector<Field> fields = FieldsOf(line.substr(name.size() + 1));
        if (fields.size() >= 2 && NumberOf(fields[0]) >= 0 && NumberOf(fields[1]) >= 0)
            return NumberOf(fields[1]);
    }
    return -1;
}

// Home, roaming, and the "SMS only" and "CSFB not preferred" forms of both (TS 27.007 +CEREG).
bool IsRegistered(int state)
{
    return state == 1 || state == 5 || state == 6 || state == 7 || state == 9 || state == 10;
}

// The text of a reply with or without the command's name in front ("+CGMI: Nokia" or "Nokia").
std::string InfoOf(const AtReply& reply, const std::string& name)
{
    std::string text;
    for (std::string line : reply.lines) {
        if (line.starts_with(name + ":"))
            line.erase(0, std::min(line.size(), line.find_first_not_of(' ', name.size() + 1)));
        if (!text.empty())
            text += ' ';
        text += line;
    }
    return text;
}

std::string Unquoted(std::string text)
{
    std::erase(text, '"');
    const size_t start = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

bool IsPinShaped(const std::string& pin)
{
    return pin.size() >= 4 && pin.size() <= 8 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

ModemSession::ModemSession(ModemSettings settings) : ModemSession(std::move(settings), Tuning{}) {}

ModemSession::ModemSession(ModemSettings settings, Tuning tuning)
    : m_settings(std::move(settings)), m_tuning(std::move(tuning)), m_port(m_tuning.port), m_channel(m_port)
{
}

ModemSession::~ModemSession()
{
    Close();
}

void ModemSession::Close()
{
    m_port.Close();
    m_channel.Reset();
    m_serviceCentre.clear();
    m_reportsAnnounced = false;
}

AtReply ModemSession::Ask(const std::string& command)
{
    return m_channel.Command(command, m_tuning.commandTimeoutMs);
}

ModemSession::Result ModemSession::Failure(const AtReply& reply, const std::string& command) const
{
    switch (reply.status) {
    case Status::LineGone:
        return Make(Kind::FailedForNow, StringTable::text(LineGone));
    case Status::TimedOut:
        return Make(Kind::FailedForNow, StringTable::filled(CommandTimedOut, {command}));
    case Status::Cancelled:
        return Make(Kind::Cancelled, StringTable::text(Cancelled));
    case Status::CmeError:
    case Status::CmsError: {
        const ModemErrorText::Reason why = ModemErrorText::Of(reply);
        return Make(why.forNow ? Kind::FailedForNow : Kind::FailedForGood,
                    StringTable::filled(CommandRefusedWhy, {command, why.text}));
    }
    default:
        return Make(Kind::FailedForGood, StringTable::filled(CommandRefused, {command}));
    }
}

ModemSession::Result ModemSession::OpenLine()
{
    const std::string& device = m_settings.device;
    const int opened = m_port.Open(device, m_settings.baud);
    m_channel.Reset();
    switch (opened) {
    case 0:
        return Make(Kind::Ok);
    case -4:
        // The other program may be done with it soon.
        return Make(Kind::FailedForNow, m_port.BusyText(device));
    case -1:
        if (m_port.LastError() == EACCES || m_port.LastError() == EPERM)
            return Make(Kind::FailedForGood, StringTable::filled(NoPermission, {device}));
        if (m_port.LastError() == ENOENT || m_port.LastError() == ENODEV || m_port.LastError() == ENXIO)
            return Make(Kind::FailedForNow, StringTable::filled(NoDevice, {device}));
        [[fallthrough]];
    default:
        return Make(Kind::FailedForGood, StringTable::filled(NotSerial, {device}));
    }
}

// Echo off is the first question: a modem that answers it is there. One that stays silent may sit at
// a prompt an earlier run left open, which ESC ends.
ModemSession::Result ModemSession::Wake()
{
    for (int attempt = 0; attempt < wakeAttempts; ++attempt) {
        const AtReply reply = m_channel.Command("ATE0", std::min(m_tuning.commandTimeoutMs, wakeTimeoutMs));
        if (reply.IsOk())
            return Make(Kind::Ok);
        if (reply.status == Status::LineGone)
            return Failure(reply, "ATE0");
        if (reply.status == Status::TimedOut)
            m_channel.Resynchronise(m_tuning.quietMs);
    }
    return Make(Kind::FailedForNow, StringTable::filled(NoAnswer, {m_settings.device}));
}

ModemSession::Result ModemSession::UnlockSim(PinSource* pins)
{
    const auto busyUntil =
        Clock::now() + std::chrono::seconds(std::max(m_settings.registrationWaitSeconds, 1));
    std::string refusedPin;
    int given = 0;
    for (;;) {
        const AtReply reply = Ask("AT+CPIN?");
        if (reply.status == Status::CmeError && reply.code == cmeSimBusy && Clock::now() < busyUntil) {
            // Busy for a while after a PIN or at power-up.
            const AtChannel::Waited waited = m_channel.WaitUnsolicited(m_tuning.registrationPollMs);
            if (waited == AtChannel::Waited::Cancelled)
                return Make(Kind::Cancelled, StringTable::text(Cancelled));
            continue;
        }
        // A modem without the command (plain ERROR) has nothing to unlock.
        if (reply.status == Status::Error)
            return Make(Kind::Ok);
        if (!reply.IsOk())
            return Failure(reply, "AT+CPIN?");
        const std::string state = Unquoted(reply.Value("+CPIN").value_or("READY"));
        // PIN2 is asked for only by the commands that need it, never for sending.
        if (state == "READY" || state == "SIM PIN2" || state == "SIM PUK2")
            return Make(Kind::Ok);
        if (state == "SIM PUK")
            return Make(Kind::FailedForNow, StringTable::text(PukWanted));
        if (state != "SIM PIN")
            return Make(Kind::FailedForNow, StringTable::filled(OtherCode, {state}));
        const bool refused = m_pinRefused;
        std::optional<std::string> pin = given < pinAttempts && pins ? pins->Pin(refused) : std::nullopt;
        // A PIN refused once is never sent again by us, and nothing but digits goes into the command.
        if (!pin || (refused && *pin == refusedPin) || !IsPinShaped(*pin)) {
            if (pin && !IsPinShaped(*pin))
                m_pinRefused = true;
            return Make(Kind::FailedForNow, StringTable::text(refused || pin ? PinRefused : PinMissing));
        }
        ++given;
        const AtReply answer = Ask("AT+CPIN=\"" + *pin + "\"");
        if (answer.status == Status::Error ||
            (answer.status == Status::CmeError && answer.code == cmeWrongPassword)) {
            m_pinRefused = true;
            refusedPin = *pin;
            continue;
        }
        if (!answer.IsOk())
            return Failure(answer, "AT+CPIN");
    }
}

ModemSession::Result ModemSession::AskRegistration(int& state)
{
    const AtReply circuit = Ask("AT+CREG?");
    if (circuit.status == Status::LineGone || circuit.status == Status::TimedOut)
        return Failure(circuit, "AT+CREG?");
    state = circuit.IsOk() ? RegistrationOf(circuit, "+CREG") : -1;
    if (IsRegistered(state) || !m_askEps)
        return Make(Kind::Ok);
    const AtReply eps = Ask("AT+CEREG?");
    if (eps.status == Status::LineGone || eps.status == Status::TimedOut)
        return Failure(eps, "AT+CEREG?");
    if (!eps.IsOk()) {
        // A modem from before LTE: it is asked no more.
        m_askEps = false;
        return Make(Kind::Ok);
    }
    const int epsState = RegistrationOf(eps, "+CEREG");
    if (IsRegistered(epsState) || state < 0)
        state = epsState;
    return Make(Kind::Ok);
}

ModemSession::Result ModemSession::AwaitRegistration()
{
    const int seconds = std::max(m_settings.registrationWaitSeconds, 0);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    bool reportsOn = false;
    Result result;
    for (;;) {
        const size_t seen = m_channel.UnsolicitedSeen();
        int state = -1;
        result = AskRegistration(state);
        if (!result.IsOk() || IsRegistered(state))
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result =
                state == stateDenied
                    ? Make(Kind::FailedForNow, StringTable::text(RegistrationDenied))
                    : Make(Kind::FailedForNow, StringTable::filled(NotRegistered, {std::to_string(seconds)}));
            break;
        }
        if (!reportsOn) {
            // The modem then says itself when the state changes; a modem that cannot is asked anyway.
            reportsOn = true;
            Ask("AT+CREG=1");
            if (m_askEps)
                Ask("AT+CEREG=1");
        }
        // A line of the modem's own (+CREG: 1), also one that came with the answers, is a reason to
        // ask again at once.
        const int pause = static_cast<int>(std::min<long long>(left, m_tuning.registrationPollMs));
        const AtChannel::Waited waited = m_channel.WaitUnsolicited(pause, seen);
        if (waited == AtChannel::Waited::Cancelled) {
            result = Make(Kind::Cancelled, StringTable::text(Cancelled));
            break;
        }
        if (waited == AtChannel::Waited::LineGone) {
            result = Make(Kind::FailedForNow, StringTable::text(LineGone));
            break;
        }
    }
    if (reportsOn && !m_channel.IsGone()) {
        Ask("AT+CREG=0");
        if (m_askEps)
            Ask("AT+CEREG=0");
    }
    return result;
}

ModemSession::Result ModemSession::PrepareSending()
{
    const AtReply pdu = Ask("AT+CMGF=0");
    if (!pdu.IsOk()) {
        if (pdu.status == Status::Error || pdu.status == Status::CmsError || pdu.status == Status::CmeError)
            return Make(Kind::FailedForGood, StringTable::text(NoPduMode));
        return Failure(pdu, "AT+CMGF=0");
    }
    if (!m_settings.serviceCentre.empty()) {
        m_serviceCentre = m_settings.serviceCentre;
    } else {
        const AtReply centre = Ask("AT+CSCA?");
        if (centre.status == Status::LineGone || centre.status == Status::TimedOut)
            return Failure(centre, "AT+CSCA?");
        // Without an answer the modem may still know it; only a number it says is empty stops here.
        if (const auto value = centre.Value("+CSCA"); centre.IsOk() && value) {
            m_serviceCentre = FieldsOf(*value).front().text;
            if (m_serviceCentre.empty())
                return Make(Kind::FailedForGood, StringTable::text(NoServiceCentre));
        }
    }
    if (m_settings.deliveryReports) {
        const std::string sent = "AT+CNMI=2,1,0,1,0";
        const std::string stored = "AT+CNMI=2,1,0,2,0";
        for (const std::string& command :
             m_tuning.storeReports ? std::vector{stored, sent} : std::vector{sent, stored}) {
            const AtReply reply = Ask(command);
            if (reply.status == Status::LineGone || reply.status == Status::TimedOut)
                return Failure(reply, command);
            if (reply.IsOk()) {
                m_reportsAnnounced = true;
                break;
            }
        }
    }
    return Make(Kind::Ok);
}

ModemSession::Result ModemSession::Open(PinSource* pins)
{
    Close();
    m_askEps = true;
    m_pinRefused = false;
    Result result = OpenLine();
    if (result.IsOk())
        result = Wake();
    if (result.IsOk()) {
        const AtReply errors = Ask("AT+CMEE=1");
        if (errors.status == Status::LineGone)
            result = Failure(errors, "AT+CMEE=1");
    }
    if (result.IsOk())
        result = UnlockSim(pins);
    if (result.IsOk())
        result = AwaitRegistration();
    if (result.IsOk())
        result = PrepareSending();
    result.pinRefused = m_pinRefused;
    if (!result.IsOk()) {
        m_port.Close();
        m_serviceCentre.clear();
        m_reportsAnnounced = false;
    }
    return result;
}

ModemSession::Result ModemSession::SendPart(const SubmitPart& part, int timeoutMs)
{
    if (!IsOpen())
        return Make(Kind::FailedForNow, StringTable::text(LineGone));
    const AtReply reply = m_channel.SendPdu(part.tpduOctets, part.hex, timeoutMs);
    Result result;
    switch (reply.status) {
    case Status::Ok: {
        const std::vector<Field> fields = FieldsOf(reply.Value("+CMGS").value_or(""));
        const int reference = NumberOf(fields.front());
        result.reference = reference >= 0 && reference <= 255 ? reference : -1;
        return result;
    }
    case Status::CmsError:
    case Status::CmeError:
    case Status::Error: {
        const ModemErrorText::Reason why = ModemErrorText::Of(reply);
        result = Make(why.forNow ? Kind::FailedForNow : Kind::FailedForGood,
                      StringTable::filled(PartRefused, {why.text}));
        result.errorCode = reply.code;
        return result;
    }
    case Status::NotSent:
        return Make(Kind::FailedForGood, StringTable::filled(PartRefused, {StringTable::text(BadPdu)}));
    default:
        result = Failure(reply, "AT+CMGS");
        result.uncertain = reply.pduWritten;
        return result;
    }
}

ModemSession::ProbeResult ModemSession::Probe()
{
    ProbeResult probe;
    const bool openedHere = !IsOpen();
    if (openedHere) {
        Result opened = OpenLine();
        if (opened.IsOk())
            opened = Wake();
        if (!opened.IsOk()) {
            m_port.Close();
            probe.problem = opened.reason;
            return probe;
        }
        Ask("AT+CMEE=1");
    }
    // Once the modem stops answering, the rest is not asked.
    const auto answer = [&](const std::string& command) {
        if (!probe.problem.empty()) {
            AtReply skipped;
            skipped.status = Status::NotSent;
            return skipped;
        }
        AtReply reply = Ask(command);
        if (probe.problem.empty() && (reply.status == Status::LineGone || reply.status == Status::TimedOut))
            probe.problem = Failure(reply, command).reason;
        return reply;
    };
    if (const AtReply r = answer("AT+CGMI"); r.IsOk())
        probe.manufacturer = InfoOf(r, "+CGMI");
    if (const AtReply r = answer("AT+CGMM"); r.IsOk())
        probe.model = InfoOf(r, "+CGMM");
    if (const AtReply r = answer("AT+CPIN?"); r.IsOk())
        probe.simState = Unquoted(r.Value("+CPIN").value_or(""));
    if (probe.problem.empty()) {
        int state = -1;
        if (AskRegistration(state).IsOk())
            probe.registration = state;
    }
    if (const AtReply r = answer("AT+COPS?"); r.IsOk()) {
        const std::vector<Field> fields = FieldsOf(r.Value("+COPS").value_or(""));
        if (fields.size() >= 3)
            probe.operatorName = fields[2].text;
    }
    if (const AtReply r = answer("AT+CSQ"); r.IsOk())
        probe.signal = NumberOf(FieldsOf(r.Value("+CSQ").value_or("")).front());
    if (const AtReply r = answer("AT+CSCA?"); r.IsOk())
        probe.serviceCentre = FieldsOf(r.Value("+CSCA").value_or("")).front().text;
    if (openedHere)
        Close();
    return probe;
}

} // namespace quillon
