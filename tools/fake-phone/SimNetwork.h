#pragma once

#include "PhoneOutbox.h"
#include "PhoneText.h"

#include <chrono>
#include <optional>
#include <string>

namespace quillon {

// The SIM and the network as a modem sees them (3GPP TS 27.007): the PIN, the state of the SIM, the
// registration that may come late, the operator and the signal, and how errors are worded
// (AT+CMEE). Answers AT+CMEE, AT+CPIN, AT+CREG, AT+CEREG, AT+COPS? and AT+CSQ.
class SimNetwork
{
public:
    using Clock = std::chrono::steady_clock;

    // cmee, pin, sim, registration, lte, operator, signal.
    PhoneText::Key ReadKey(const std::string& key, const std::string& value, std::string& error);

    // The first command came: a SIM that wants no PIN is ready from now on.
    void PowerOn(Clock::time_point now, PhoneOutbox& outbox);
    // The answer to one of its commands; nothing for another command.
    std::optional<std::string> Answer(const std::string& command, const std::string& upper,
                                      Clock::time_point now, PhoneOutbox& outbox);
    // A timed registration change came: the +CREG: and +CEREG: lines asked for with AT+CREG=1 or 2.
    void Announce(Clock::time_point now, PhoneOutbox& outbox) const;

    // The SIM is not ready (it wants its PIN or PUK, or is missing), and the error codes that say so to
    // the phonebook and SMS commands.
    bool Locked() const { return m_sim != Sim::Ready; }
    int LockedCme() const;
    int LockedCms() const;
    // +CME ERROR as AT+CMEE says: plain ERROR, the number or the words.
    std::string CmeError(int code) const;
    // Registered at home or roaming by now.
    bool Registered(Clock::time_point now) const;

private:
    enum class Sim { Ready, Pin, Puk, Missing };
    enum class Lte { On, Off, Only };

    void SimReady(Clock::time_point now, PhoneOutbox& outbox);
    // The registration state; ask counts one more question towards "after N asks".
    int RegistrationStat(bool ask, Clock::time_point now);
    int StatNow(Clock::time_point now) const;
    std::string RegistrationLine(const std::string& name, int mode, int stat) const;

    // From the script.
    int m_cmee = 1;
    std::string m_pin;
    Sim m_sim = Sim::Ready;
    int m_registeredStat = 1;
    int m_lateAsks = 0;
    int m_lateMs = 0;
    Lte m_lte = Lte::On;
    std::string m_operator = "Fake Net";
    std::string m_signal = "20,99";

    // As the session goes.
    int m_wrongPins = 0;
    std::optional<Clock::time_point> m_simReadyAt;
    int m_registrationAsks = 0;
    int m_cregMode = 0;
    int m_ceregMode = 0;
};

} // namespace quillon
