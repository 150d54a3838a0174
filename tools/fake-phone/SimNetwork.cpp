#include "SimNetwork.h"

#include <algorithm>
#include <iterator>

namespace quillon {

using namespace PhoneText;

namespace {

using std::chrono::milliseconds;

std::string CmeText(int code)
{
    switch (code) {
    case 3:
        return "operation not allowed";
    case 4:
        return "operation not supported";
    case 10:
        return "SIM not inserted";
    case 11:
        return "SIM PIN required";
    case 12:
        return "SIM PUK required";
    case 16:
        return "incorrect password";
    default:
        return std::to_string(code);
    }
}

} // namespace

Key SimNetwork::ReadKey(const std::string& key, const std::string& value, std::string& error)
{
    if (key == "cmee") {
        return ReadNumber(key, value, 2, m_cmee, error) ? Key::Read : Key::Bad;
    } else if (key == "pin") {
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
            error = "pin wants digits";
            return Key::Bad;
        }
        m_pin = value;
        m_sim = Sim::Pin;
    } else if (key == "sim") {
        if (value == "ready")
            m_sim = Sim::Ready;
        else if (value == "puk")
            m_sim = Sim::Puk;
        else if (value == "missing")
            m_sim = Sim::Missing;
        else {
            error = "sim wants ready, puk or missing";
            return Key::Bad;
        }
    } else if (key == "registration") {
        static const std::pair<const char*, int> kStates[] = {
            {"home", 1}, {"roaming", 5}, {"searching", 2}, {"denied", 3}, {"none", 0}};
        const auto space = value.find(' ');
        const std::string state = value.substr(0, space);
        const auto found = std::find_if(std::begin(kStates), std::end(kStates),
                                        [&](const auto& s) { return state == s.first; });
        const std::string rest = space == std::string::npos ? "" : Trimmed(value.substr(space));
        int amount = 0;
        m_lateAsks = 0;
        m_lateMs = 0;
        if (found == std::end(kStates) ||
            !(rest.empty() ||
              (rest.starts_with("after ") && (ParseAmount(Trimmed(rest.substr(6)), "asks", amount) ||
                                              ParseAmount(Trimmed(rest.substr(6)), "ms", amount))))) {
            error = "registration wants home, roaming, searching, denied or none, then \"after N asks\" or "
                    "\"after N ms\"";
            return Key::Bad;
        }
        m_registeredStat = found->second;
        (rest.ends_with("asks") ? m_lateAsks : m_lateMs) = amount;
    } else if (key == "lte") {
        if (value != "on" && value != "off" && value != "only") {
            error = "lte wants on, off or only";
            return Key::Bad;
        }
        m_lte = value == "on" ? Lte::On : value == "off" ? Lte::Off : Lte::Only;
    } else if (key == "operator") {
        m_operator = value;
    } else if (key == "signal") {
        const auto fields = Fields(value);
        int rssi = 0;
        int ber = 0;
        if (fields.size() != 2 || !ParseCount(fields[0], rssi) || !ParseCount(fields[1], ber)) {
            error = "signal wants RSSI,BER";
            return Key::Bad;
        }
        m_signal = fields[0] + "," + fields[1];
    } else {
        return Key::Unknown;
    }
    return Key::Read;
}

void SimNetwork::PowerOn(Clock::time_point now, PhoneOutbox& outbox)
{
    if (m_sim == Sim::Ready)
        SimReady(now, outbox);
}

std::optional<std::string> SimNetwork::Answer(const std::string& command, const std::string& upper,
                                              Clock::time_point now, PhoneOutbox& outbox)
{
    if (upper.starts_with("AT+CMEE=")) {
        int mode = 0;
        if (!ParseCount(upper.substr(8), mode) || mode > 2)
            return Reply({}, "ERROR");
        m_cmee = mode;
        return Reply({});
    } else if (upper == "AT+CMEE?") {
        return Reply({"+CMEE: " + std::to_string(m_cmee)});
    } else if (upper == "AT+CPIN?") {
        switch (m_sim) {
        case Sim::Ready:
            return Reply({"+CPIN: READY"});
        case Sim::Pin:
            return Reply({"+CPIN: SIM PIN"});
        case Sim::Puk:
            return Reply({"+CPIN: SIM PUK"});
        case Sim::Missing:
            return CmeError(10);
        }
    } else if (upper.starts_with("AT+CPIN=")) {
        const auto fields = Fields(command.substr(8));
        if (m_sim == Sim::Missing || m_sim == Sim::Puk)
            return CmeError(LockedCme());
        if (m_sim == Sim::Ready)
            return CmeError(3);
        if (!fields.empty() && Unquoted(fields[0]) == m_pin) {
            SimReady(now, outbox);
            return Reply({});
        }
        if (++m_wrongPins >= 3)
            m_sim = Sim::Puk;
        return CmeError(16);
    } else if (upper.starts_with("AT+CREG=") || upper.starts_with("AT+CEREG=")) {
        int mode = 0;
        if (!ParseCount(upper.substr(upper.find('=') + 1), mode) || mode > 2 ||
            (upper.starts_with("AT+CEREG") && m_lte == Lte::Off))
            return Reply({}, "ERROR");
        (upper.starts_with("AT+CREG") ? m_cregMode : m_ceregMode) = mode;
        return Reply({});
    } else if (upper == "AT+CREG?") {
        const int stat = RegistrationStat(m_lte != Lte::Only, now);
        return Reply({RegistrationLine("+CREG: " + std::to_string(m_cregMode) + ",", m_cregMode,
                                       m_lte == Lte::Only ? 0 : stat)});
    } else if (upper == "AT+CEREG?" && m_lte != Lte::Off) {
        const int stat = RegistrationStat(true, now);
        return Reply({RegistrationLine("+CEREG: " + std::to_string(m_ceregMode) + ",", m_ceregMode, stat)});
    } else if (upper == "AT+COPS?") {
        return Reply({Registered(now) ? "+COPS: 0,0,\"" + m_operator + "\"" : std::string("+COPS: 0")});
    } else if (upper == "AT+CSQ") {
        return Reply({"+CSQ: " + m_signal});
    }
    return std::nullopt;
}

void SimNetwork::Announce(Clock::time_point now, PhoneOutbox& outbox) const
{
    const int stat = StatNow(now);
    if (m_cregMode > 0)
        outbox.Add(PhoneOutbox::Item::Unsolicited, now,
                   "\r\n" + RegistrationLine("+CREG: ", m_cregMode, m_lte == Lte::Only ? 0 : stat) + "\r\n");
    if (m_ceregMode > 0 && m_lte != Lte::Off)
        outbox.Add(PhoneOutbox::Item::Unsolicited, now,
                   "\r\n" + RegistrationLine("+CEREG: ", m_ceregMode, stat) + "\r\n");
}

int SimNetwork::LockedCme() const
{
    return m_sim == Sim::Missing ? 10 : m_sim == Sim::Puk ? 12 : 11;
}

int SimNetwork::LockedCms() const
{
    return m_sim == Sim::Missing ? 310 : m_sim == Sim::Puk ? 316 : 311;
}

std::string SimNetwork::CmeError(int code) const
{
    if (m_cmee == 0)
        return "\r\nERROR\r\n";
    return "\r\n+CME ERROR: " + (m_cmee == 2 ? CmeText(code) : std::to_string(code)) + "\r\n";
}

bool SimNetwork::Registered(Clock::time_point now) const
{
    const int stat = StatNow(now);
    return stat == 1 || stat == 5;
}

void SimNetwork::SimReady(Clock::time_point now, PhoneOutbox& outbox)
{
    m_sim = Sim::Ready;
    m_simReadyAt = now;
    if (m_lateMs > 0)
        outbox.Add(PhoneOutbox::Item::Registration, now + milliseconds(m_lateMs));
}

int SimNetwork::RegistrationStat(bool ask, Clock::time_point now)
{
    if (ask && m_sim == Sim::Ready && m_simReadyAt)
        ++m_registrationAsks;
    return StatNow(now);
}

int SimNetwork::StatNow(Clock::time_point now) const
{
    if (m_sim != Sim::Ready || !m_simReadyAt)
        return 0;
    const bool byAsks = m_lateAsks == 0 || m_registrationAsks > m_lateAsks;
    const bool byTime = now >= *m_simReadyAt + milliseconds(m_lateMs);
    return byAsks && byTime ? m_registeredStat : 2;
}

// 27.007 7.2: the cell's area and id follow the state in mode 2 once the phone is registered.
std::string SimNetwork::RegistrationLine(const std::string& name, int mode, int stat) const
{
    return name + std::to_string(stat) + (mode == 2 && (stat == 1 || stat == 5) ? ",\"00A1\",\"1B2C\"" : "");
}

} // namespace quillon
