#pragma once

#include "MessageAssembler.h"
#include "PhoneRecord.h"
#include "ReceivedMessage.h"
#include "ReceivedPart.h"
#include "SentReport.h"

#include <chrono>
#include <cstdint>
#include <map>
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
    // The speeds the script says the phone answers at; a pseudo-terminal carries no speed, so they
    // are only reported.
    const std::vector<int>& BaudRates() const { return m_baudRates; }

    // The parts the phone took (answered with +CMGS, or taken just before the cable was pulled).
    const std::vector<ReceivedPart>& Parts() const { return m_parts; }
    const std::vector<ReceivedMessage>& Messages() const { return m_assembler.Messages(); }
    const std::vector<SentReport>& Reports() const { return m_reports; }
    // One line for each part refused: "part 2: +CMS ERROR: 304: <why>".
    const std::vector<std::string>& Refusals() const { return m_refusals; }
    // Sends cancelled with ESC at the prompt.
    int Cancels() const { return m_cancels; }

private:
    struct Storage
    {
        enum Kind { Range, CmeError, PlainError } kind = Range;
        std::string range;
        std::vector<std::string> entries;
    };
    enum class Echo { Off, On, Ate };
    enum class Sim { Ready, Pin, Puk, Missing };
    enum class Lte { On, Off, Only };
    enum class Input { Command, PduPrompt, TextPrompt };
    struct ReportStep
    {
        int status = 0;
        int delayMs = 0;
    };
    struct Pending
    {
        enum Kind { Answer, Unsolicited, Report, Registration, Close } kind = Answer;
        Clock::time_point due;
        std::string bytes;
        int part = -1;  // Report: index into m_parts
        int status = 0; // Report: TP-ST
        int64_t submitTime = 0;
    };
    struct StoredReport
    {
        std::string hex;
        bool read = false;
        size_t report = 0; // index into m_reports
    };

    bool ParseLine(const std::string& line, int number, std::string& error);
    bool ParseModemLine(const std::string& key, const std::string& value, std::string& error);
    void Command(const std::string& raw, Clock::time_point now);
    std::string CommandAnswer(const std::string& command, const std::string& upper, Clock::time_point now);
    std::string SmsAnswer(const std::string& command, const std::string& upper);
    std::string Listing(const std::string& arguments);
    // The +CPBR: line of a script entry, its name (UTF-8 in the script) in the phone's character set.
    std::string EntryLine(const std::string& entry) const;
    std::string InCharacterSet(const std::string& utf8) const;
    std::string Reply(const std::vector<std::string>& lines, const std::string& final = "OK");
    std::string CmeError(int code) const;
    std::string CmsError(int code) const;

    // SIM and network.
    void SimReady(Clock::time_point now);
    int RegistrationStat(bool ask, Clock::time_point now);
    std::string RegistrationLine(const std::string& name, int mode, int stat) const;

    // Sending.
    void PromptByte(char c, Clock::time_point now);
    void Submit(Clock::time_point now);
    void Accept(ReceivedPart part, Clock::time_point now);
    void Refuse(int index, const std::string& answer, const std::string& reason, Clock::time_point now);
    void SendReport(const Pending& item, Clock::time_point now);
    std::string ReportText(const SentReport& report, bool listing, int index) const;

    // Outbox.
    Clock::time_point AnswerTime(Clock::time_point now, int delayMs) const;
    void Queue(Pending::Kind kind, Clock::time_point due, std::string bytes = {});
    void Queue(Pending item);
    bool Busy() const;

    // Phonebook (as before the modem).
    std::string m_manufacturer = "Fake";
    std::string m_model = "Phone";
    std::vector<int> m_baudRates;
    int m_ignoreFirst = 0;
    int m_silentAfter = -1;
    Echo m_echoMode = Echo::Off;
    bool m_echo = false;
    // The answer to AT+CSCS?; empty: the phone does not know the command.
    std::string m_characterSet;
    std::vector<std::string> m_unsolicited;
    std::vector<std::string> m_storageOrder;
    std::map<std::string, Storage> m_storages;
    // Entries may name a storage declared further down; checked once the script is read.
    std::vector<std::pair<int, std::string>> m_entryStorages;
    std::string m_selected;

    // Modem, from the script.
    int m_cmee = 1;
    std::string m_pin;
    Sim m_sim = Sim::Ready;
    int m_registeredStat = 1;
    int m_lateAsks = 0;
    int m_lateMs = 0;
    Lte m_lte = Lte::On;
    std::string m_operator = "Fake Net";
    std::string m_signal = "20,99";
    std::string m_serviceCentre = "+393492000200";
    int m_nextReference = 0;
    int m_replyDelayMs = 0;
    int m_sendDelayMs = 0;
    bool m_cancelAnswersOk = true;
    int m_reportSlots = 20;
    std::map<int, std::string> m_partRefusals; // part index -> CMS code or "silent"
    std::vector<ReportStep> m_reportSteps{ReportStep{}};
    std::map<int, std::vector<ReportStep>> m_partReports;
    int m_pullAfterPart = 0;
    int m_pullDuringPart = 0;
    int m_pullAfterMs = -1;
    std::vector<std::string> m_pullOn;

    // Modem, as the session goes.
    int m_wrongPins = 0;
    std::optional<Clock::time_point> m_simReadyAt;
    std::optional<Clock::time_point> m_firstCommandAt;
    int m_registrationAsks = 0;
    int m_cregMode = 0;
    int m_ceregMode = 0;
    int m_smsMode = 0;
    std::string m_cnmi = "0,0,0,0,0";
    int m_reportRouting = 0; // <ds> of AT+CNMI
    int m_csmpFirst = 17;
    int m_csmpValidity = 167;
    int m_csmpDcs = 0;
    Input m_input = Input::Command;
    int m_promptLength = 0;
    std::string m_promptNumber;
    std::string m_promptBody;
    int m_partsHandedOver = 0;
    std::vector<ReceivedPart> m_parts;
    MessageAssembler m_assembler;
    std::vector<SentReport> m_reports;
    std::map<int, StoredReport> m_stored;
    std::vector<std::string> m_refusals;
    int m_cancels = 0;
    bool m_cablePulled = false;
    std::vector<Pending> m_outbox;
    PhoneRecord m_record;

    std::string m_pending;
    int m_commandsSeen = 0;
    std::vector<std::string> m_commandLog;
    int m_echoOffSeen = 0;
};

} // namespace quillon
