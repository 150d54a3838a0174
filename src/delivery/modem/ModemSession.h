#pragma once

#include "delivery/modem/AtChannel.h"
#include "delivery/modem/ModemSettings.h"
#include "delivery/modem/SmsSubmitPdu.h"
#include "platform/SerialPort.h"

#include <string>

namespace quillon {

class PinSource;

// A GSM modem made ready to send SMS in PDU mode, and the parts sent through it: the line opened
// exclusively, echo off, numeric errors, the SIM unlocked, the network awaited, PDU mode, the service
// centre known, delivery reports announced when wanted. Meant for one worker thread; Cancel may come
// from any other. It never opens a window: the PIN comes through a PinSource, the results say why.
class ModemSession
{
public:
    // How the session talks to the modem, besides the user's settings.
    struct Tuning
    {
        // The wait for an ordinary command's answer.
        int commandTimeoutMs = 5000;
        // Reports kept on the SIM and announced with +CDSI (AT+CNMI=2,1,0,2,0), rather than sent
        // straight away with +CDS (2,1,0,1,0).
        bool storeReports = false;
        // How often the registration is asked again while it is awaited (sooner on a line of the
        // modem's own, such as +CREG).
        int registrationPollMs = 1000;
        // A modem that stays silent is woken with ESC and given this long to be quiet.
        int quietMs = 300;
        SerialPortSettings port;
    };

    struct Result
    {
        enum class Kind { Ok, FailedForGood, FailedForNow, Cancelled };
        Kind kind = Kind::Ok;
        // Why it failed, in Italian (Windows-1252).
        std::string reason;
        // Open: the SIM refused a PIN given, so a stored PIN must be forgotten (also when a later one
        // was right).
        bool pinRefused = false;
        // SendPart: the message reference (TP-MR, 0-255) the modem gave; -1 when none.
        int reference = -1;
        // SendPart: the +CMS / +CME ERROR number; -1 when none.
        int errorCode = -1;
        // SendPart: no answer came after the part was written, so it may have gone out.
        bool uncertain = false;

        bool IsOk() const { return kind == Kind::Ok; }
    };

    // What "Prova" shows: the modem as it is, with nothing sent and no PIN given.
    struct ProbeResult
    {
        // Empty when the modem answered; else why not.
        std::string problem;
        std::string manufacturer;
        std::string model;
        // The answer to AT+CPIN? ("READY", "SIM PIN", "SIM PUK", ...); empty when not told.
        std::string simState;
        // Registration state of AT+CREG? (or AT+CEREG? when that one is registered): 0 not searching,
        // 1 home, 2 searching, 3 denied, 5 roaming; -1 not told.
        int registration = -1;
        std::string operatorName;
        // AT+CSQ: 0-31 (-113 to -51 dBm); 99 or -1 not known.
        int signal = -1;
        std::string serviceCentre;
    };

    explicit ModemSession(ModemSettings settings);
    ModemSession(ModemSettings settings, Tuning tuning);
    ~ModemSession();
    ModemSession(const ModemSession&) = delete;
    ModemSession& operator=(const ModemSession&) = delete;

    // Opens the line and makes the modem ready. pins may be null: a SIM that asks for its PIN then
    // stops the opening. On failure the line is closed again.
    Result Open(PinSource* pins);
    // Sends one encoded part; Ok with its reference. A failure for now keeps the line usable unless the
    // line is gone.
    Result SendPart(const SubmitPart& part, int timeoutMs);
    // Asks the modem what "Prova" shows; opens the line for the time of the questions when it is not
    // open.
    ProbeResult Probe();
    void Close();
    bool IsOpen() const { return m_port.IsOpen() && !m_channel.IsGone(); }

    // From any thread: a registration wait ends, a prompt gets ESC, later sends end at once.
    void Cancel() { m_channel.Cancel(); }
    void ClearCancel() { m_channel.ClearCancel(); }

    // Once open: the service centre in use, the settings' or the modem's own (empty when not told).
    const std::string& ServiceCentre() const { return m_serviceCentre; }
    // Once open: the modem accepted AT+CNMI, so reports will come as lines of its own.
    bool ReportsAnnounced() const { return m_reportsAnnounced; }
    // The dialogue, for the lines the modem sent on its own (+CDS, +CDSI) and the commands that read
    // stored reports.
    AtChannel& Channel() { return m_channel; }

private:
    Result OpenLine();
    Result Wake();
    Result UnlockSim(PinSource* pins);
    Result AwaitRegistration();
    Result PrepareSending();
    // The registration state, from AT+CREG? and, while the modem knows it, AT+CEREG?.
    Result AskRegistration(int& state);
    Result Failure(const AtReply& reply, const std::string& command) const;
    AtReply Ask(const std::string& command);

    ModemSettings m_settings;
    Tuning m_tuning;
    SerialPort m_port;
    AtChannel m_channel;
    std::string m_serviceCentre;
    bool m_reportsAnnounced = false;
    bool m_askEps = true;
    bool m_pinRefused = false;
};

} // namespace quillon
