#pragma once

#include "contact/Contact.h"
#include "phonebook/PhoneCharacterSet.h"
#include "platform/SerialPort.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace quillon {

struct PhoneImportSettings
{
    // How long the entry list may stay silent before the import gives up on it.
    std::chrono::milliseconds listSilence{30000};
    // The pause between two looks at the port while waiting for a line.
    std::chrono::milliseconds pollPause{100};
    // How long a command's reply may stay silent before it counts as ended.
    std::chrono::milliseconds replySilence{5000};
    // The pace of the probe's quick reads (see SerialPortSettings).
    int quickPollMs = 500;
    int quickPolls = 15;
    // Where the port's lock file goes (see SerialLock).
    std::vector<std::string> lockFolders = SerialLock::SystemFolders();
};

// Reads the phonebook of a GSM phone over a serial line with AT commands and tells every step through
// the log callback. Meant for a worker thread: Cancel may come from any other thread; the contacts are
// read once the worker has returned. A cancelled import stays cancelled.
class PhoneImport
{
public:
    using LogFunction = std::function<void(const std::string&)>;
    using ContactList = std::list<Contact>;

    explicit PhoneImport(LogFunction log, PhoneImportSettings settings = {});

    // Probes the devices in order and imports from the first phone that answers; when none does, the
    // log ends with what to check. True when contacts were read.
    bool FindAndImport(const std::vector<std::string>& devices, bool sim, bool phone);

    // Opens the device and finds the speed a phone answers at, then logs its maker and model. The
    // port stays open only when a phone answered.
    bool Probe(const std::string& device, int& baud);
    // Reads the chosen storages into Contacts(), names in the character set the phone says it uses;
    // true when at least one entry was counted. The port is closed afterwards.
    bool ImportFrom(const std::string& device, int baud, bool sim, bool phone);
    // Reads the storage selected on the open port; the entries read, 0 when the list broke off.
    int ReadEntries();

    const ContactList& Contacts() const { return m_contacts; }
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }

private:
    enum class End { Ok, Error, Silence, Cancelled };
    enum class Next { Line, Silence, Cancelled };

    bool ProbeSteps(const std::string& device, int& baud);
    bool ImportSteps(const std::string& device, int baud, bool sim, bool phone);
    int ReadEntriesSteps();
    bool Command(const std::string& command);
    bool ReadQuickReply(std::string& reply);
    End ReadReply(std::string& text, std::chrono::milliseconds silence);
    Next NextLine(std::string& line, std::chrono::milliseconds silence);
    bool ReadInfo(const std::string& command, std::string& text);
    bool AddEntry(const std::string& line);
    void AskCharacterSet();
    // Closes the port and drops the contacts once cancelled; passes the result through otherwise.
    template <typename T> T Settle(T result);
    void Log(const std::string& text);

    LogFunction m_log;
    PhoneImportSettings m_settings;
    SerialPort m_port;
    ContactList m_contacts;
    PhoneCharacterSet m_characterSet;
    std::string m_lastCommand;
    std::atomic<bool> m_cancelled{false};
};

} // namespace quillon
