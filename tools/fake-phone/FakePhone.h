#pragma once

#include "CablePlan.h"
#include "PhoneOutbox.h"
#include "PhoneRecord.h"
#include "PhonebookCommands.h"
#include "ReceivedMessage.h"
#include "ReceivedPart.h"
#include "ScriptedAnswers.h"
#include "SentReport.h"
#include "SimNetwork.h"
#include "SmsCommands.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// A GSM phone's answers to AT commands, read from a small script: the phonebook of an import, and a
// modem that sends SMS (SIM PIN, network registration, AT+CMGS in PDU and text mode, status reports,
// a pulled cable). It sees bytes from the line and gives back the bytes the phone would send; the
// terminal is someone else's job. Answers that a script delays, and status reports, wait in an
// outbox until their time: the terminal asks for them with TakeDue. Not thread-safe.
class FakePhone
{
public:
    using Clock = std::chrono::steady_clock;

    // Reads a script; on a line it cannot read, false with the reason and the line number in error.
    // A phone already set up keeps its settings for the keys the script does not name.
    bool LoadScript(const std::string& text, std::string& error);
    // Appends what the phone takes to a file as JSON lines (see PhoneRecord).
    bool OpenRecord(const std::string& path, std::string& error);

    // The next time this command comes (ignoring case), exactly these bytes go back in place of the
    // phone's own answer (none: it stays silent) and the command does nothing else; several for one
    // command answer its comings in order. What the script's answer= lines do.
    void AnswerOnce(const std::string& command, std::string bytes);
    // Bytes that go out on the line at a moment as they are, whatever the phone is doing then.
    void WriteRaw(std::string bytes, Clock::time_point when);

    // Takes bytes from the line: a command ends at CR, LF is ignored; after a "> " prompt the bytes
    // up to Ctrl-Z are the message (ESC cancels it). Returns everything the phone sends back by now
    // (often nothing).
    std::string Receive(const std::string& bytes);
    std::string Receive(const std::string& bytes, Clock::time_point now);
    // The answer to one command given without its CR; empty when the phone stays silent or the
    // script delays its answers.
    std::string Answer(const std::string& command);
    // What has come due by now: delayed answers, status reports, registration news.
    std::string TakeDue(Clock::time_point now);
    // When TakeDue has something next; nothing while only input can move the phone on.
    std::optional<Clock::time_point> NextDue() const;

    // The cable is pulled now: nothing more goes out. The script can pull it too; a terminal closes
    // its line once this is true.
    void PullCable();
    bool CablePulled() const { return m_cablePulled; }

    // How many non-empty commands have come, answered or not.
    int CommandsSeen() const { return m_commandsSeen; }
    // Every command line received, in order (without its CR).
    const std::vector<std::string>& CommandLog() const { return m_commandLog; }
    // Every byte taken from the line, as it came (until the cable was pulled).
    const std::string& Received() const { return m_received; }
    // The speeds the script says the phone answers at; a pseudo-terminal carries no speed, so they
    // are only reported.
    const std::vector<int>& BaudRates() const { return m_baudRates; }

    // The parts the phone took (answered with +CMGS, or taken just before the cable was pulled).
    const std::vector<ReceivedPart>& Parts() const { return m_sms.Parts(); }
    const std::vector<ReceivedMessage>& Messages() const { return m_sms.Messages(); }
    const std::vector<SentReport>& Reports() const { return m_sms.Reports(); }
    // One line for each part refused: "part 2: +CMS ERROR: 304: <why>".
    const std::vector<std::string>& Refusals() const { return m_sms.Refusals(); }
    // Sends cancelled with ESC at the prompt.
    int Cancels() const { return m_sms.Cancels(); }

private:
    enum class Echo { Off, On, Ate };

    bool ParseLine(const std::string& line, int number, std::string& error);
    bool ParseModemLine(const std::string& key, const std::string& value, std::string& error);
    void Command(const std::string& raw, Clock::time_point now);
    std::string CommandAnswer(const std::string& command, const std::string& upper, Clock::time_point now);
    SmsCommands::Context SmsContext(Clock::time_point now);

    // The phone itself, from the script.
    std::string m_manufacturer = "Fake";
    std::string m_model = "Phone";
    std::vector<int> m_baudRates;
    int m_ignoreFirst = 0;
    Echo m_echoMode = Echo::Off;
    bool m_echo = false;
    bool m_silent = false;
    std::vector<std::string> m_unsolicited;
    ScriptedAnswers m_answers;
    CablePlan m_cable;

    // What it answers.
    SimNetwork m_sim;
    PhonebookCommands m_phonebook;
    SmsCommands m_sms;

    // The line.
    PhoneOutbox m_outbox;
    PhoneRecord m_record;
    std::optional<Clock::time_point> m_firstCommandAt;
    bool m_cablePulled = false;
    std::string m_pending;
    std::string m_received;
    int m_commandsSeen = 0;
    std::vector<std::string> m_commandLog;
    int m_echoOffSeen = 0;
};

} // namespace quillon
