#include "phonebook/PhoneImport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// One answer of the scripted phone: the command it waits for, the bytes it sends back after the
// delay (none: it stays silent). Each step answers one occurrence of its command, in script order.
struct Step
{
    std::string command;
    std::string reply;
    std::chrono::milliseconds delay{0};
};

std::string Ok(const std::string& body = "")
{
    return body + "\r\nOK\r\n";
}

// The phone's end of a pseudo-terminal, played by a thread from a script. Unknown commands get ERROR.
class ScriptedPhone
{
public:
    explicit ScriptedPhone(std::vector<Step> script) : m_script(script.begin(), script.end())
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_device = ::ptsname(m_master);
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedPhone()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    const std::string& device() const { return m_device; }
    std::vector<std::string> commands()
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

private:
    void Run()
    {
        std::string pending;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            pending.append(buffer, size_t(n));
            for (size_t end; (end = pending.find('\r')) != std::string::npos;) {
                Answer(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }
    void Answer(const std::string& command)
    {
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(command);
        }
        std::string reply = "\r\nERROR\r\n";
        std::chrono::milliseconds delay{0};
        for (auto it = m_script.begin(); it != m_script.end(); ++it) {
            if (it->command == command) {
                reply = it->reply;
                delay = it->delay;
                m_script.erase(it);
                break;
            }
        }
        std::this_thread::sleep_for(delay);
        if (!reply.empty())
            (void)::write(m_master, reply.data(), reply.size());
    }

    int m_master = -1;
    std::string m_device;
    std::deque<Step> m_script;
    std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

PhoneImportSettings QuickSettings()
{
    PhoneImportSettings settings;
    settings.listSilence = 400ms;
    settings.pollPause = 10ms;
    settings.replySilence = 400ms;
    settings.quickPollMs = 20;
    return settings;
}

struct Recorder
{
    std::mutex mutex;
    std::string log;
    PhoneImport::LogFunction function()
    {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            log += text;
        };
    }
    std::string text()
    {
        std::lock_guard lock(mutex);
        return log;
    }
};

// A phone whose SIM holds the given list lines (OK appended) and whose phone memory is empty.
std::vector<Step> SimWith(const std::string& lines, const std::string& end = "\r\nOK\r\n")
{
    return {
        {"AT+CPBS=\"SM\"", Ok()},
        {"AT+CPBR=?", "\r\n+CPBR: (1-250),20,14\r\n\r\nOK\r\n"},
        {"AT+CPBR=1,250", lines + end},
        {"AT+CPBS=\"ME\"", Ok()},
        {"AT+CPBR=?", "\r\n+CPBR: (1-500),20,14\r\n\r\nOK\r\n"},
        {"AT+CPBR=1,500", Ok()},
    };
}

} // namespace

TEST(PhoneImportTest, ProbeFindsAPhoneAnsweringOnlyAtTheFastestSpeed)
{
    ScriptedPhone phone({
        {"ATE0", ""},
        {"ATE0", ""},
        {"ATE0", Ok()},
        {"AT+CGMI", "AT+CGMI\r\r\nNokia\r\n\r\nRING\r\n\r\nOK\r\n"},
        {"AT+CGMM", "\r\n6310i\r\n\r\nOK\r\n"},
    });
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    int baud = 0;
    ASSERT_TRUE(import.Probe(phone.device(), baud));
    EXPECT_EQ(baud, 115200);
    EXPECT_EQ(recorder.text(), "Connessione con la porta " + phone.device() +
                                   " stabilita\r\n"
                                   "Provo a comunicare a 9600 baud\r\n"
                                   "Il dispositivo non risponde a 9600 baud...\r\n"
                                   "Provo a comunicare a 19200 baud\r\n"
                                   "Il dispositivo non risponde a 19200 baud...\r\n"
                                   "Provo a comunicare a 115200 baud\r\n"
                                   "Produttore: Nokia\r\n"
                                   "Modello: 6310i\r\n");
}

TEST(PhoneImportTest, ProbeReportsStrangeAnswersAndDevicesThatAreNotPhones)
{
    {
        ScriptedPhone phone({{"ATE0", "\r\n??x\r\n"}, {"ATE0", Ok()}, {"AT+CGMI", "\r\n+CME ERROR: 3\r\n"}});
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        int baud = 0;
        EXPECT_FALSE(import.Probe(phone.device(), baud));
        const std::string log = recorder.text();
        EXPECT_NE(log.find("\"Il dispositivo risponde in maniera sconosciuta (??x)\r\n\""),
                  std::string::npos);
        EXPECT_TRUE(log.ends_with("Provo a comunicare a 19200 baud\r\n"
                                  "Il dispositivo sembra non essere un cellulare...\r\n"));
    }
}

TEST(PhoneImportTest, DevicesThatCannotBeUsedAreReported)
{
    struct Case
    {
        const char* device;
        const char* probeLog;
    };
    // /dev/null opens but is no terminal, so its line settings cannot be read.
    const Case cases[] = {
        {"/nonexistent/ttyUSB9", "Impossibile aprire la porta /nonexistent/ttyUSB9\r\n"},
        {"/dev/null", "Impossibile determinare i parametri di connessione\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Recorder probeRecorder;
        PhoneImport probe(probeRecorder.function(), QuickSettings());
        int baud = 0;
        EXPECT_FALSE(probe.Probe(c.device, baud));
        EXPECT_EQ(probeRecorder.text(), c.probeLog);
        Recorder importRecorder;
        PhoneImport import(importRecorder.function(), QuickSettings());
        EXPECT_FALSE(import.ImportFrom(c.device, 9600, true, true));
        EXPECT_EQ(importRecorder.text(), "Errore inaspettato (err 1)\r\n");
    }
}

TEST(PhoneImportTest, EntriesBecomeContactsWithItalianNumbers)
{
    struct Case
    {
        const char* line;
        const char* intpref;
        const char* oppref;
        const char* numero;
        const char* log;
    };
    const Case cases[] = {
        {"+CPBR: 1,\"3471234567\",129,\"Mario\"", "39", "347", "1234567", "Mario: +393471234567\r\n"},
        {"+CPBR: 2,\"+393471234567\",145,\"Luca\"", "39", "347", "1234567", "Luca: +393471234567\r\n"},
        {"+CPBR: 3,\"021234567\",129,\"Ufficio\"", "39", "0212", "34567", "Ufficio: +39021234567\r\n"},
    };
    std::string lines;
    for (const Case& c : cases)
        lines += std::string("\r\n") + c.line + "\r\n";
    ScriptedPhone phone(SimWith(lines));
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone.device(), 9600, true, true));

    ASSERT_EQ(import.Contacts().size(), std::size(cases));
    auto contact = import.Contacts().begin();
    std::string expectedLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(contact->intpref, c.intpref);
        EXPECT_EQ(contact->oppref, c.oppref);
        EXPECT_EQ(contact->numero, c.numero);
        EXPECT_EQ(contact->ordine, 1u);
        EXPECT_EQ(contact->dataNascita.value, 0.0);
        EXPECT_TRUE(contact->cognome.empty());
        expectedLog += c.log;
        ++contact;
    }
    EXPECT_EQ(recorder.text(), expectedLog + "\r\nImportati 3 contatti dalla memora della SIM\r\n"
                                             "Importati 0 contatti dalla memora del cellulare\r\n"
                                             "\r\nImportati 3 contatti in totale\r\n");
    EXPECT_EQ(phone.commands(), (std::vector<std::string>{"AT+CPBS=\"SM\"", "AT+CPBR=?", "AT+CPBR=1,250",
                                                          "AT+CPBS=\"ME\"", "AT+CPBR=?", "AT+CPBR=1,500"}));
}

TEST(PhoneImportTest, NothingIsReadWhenNoStorageIsChosen)
{
    ScriptedPhone phone({});
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    EXPECT_FALSE(import.ImportFrom(phone.device(), 9600, false, false));
    EXPECT_EQ(recorder.text(), "\r\nNessun contatto importato\r\n");
    EXPECT_TRUE(phone.commands().empty());
}

TEST(PhoneImportTest, ARefusedSimStillLetsThePhoneMemoryBeRead)
{
    ScriptedPhone phone({
        {"AT+CPBS=\"SM\"", "\r\n+CME ERROR: 10\r\n"},
        {"AT+CPBS=\"ME\"", Ok()},
        {"AT+CPBR=?", "\r\n+CPBR: (1-9),20,14\r\n\r\nOK\r\n"},
        {"AT+CPBR=1,9", "\r\n+CPBR: 4,\"3351112222\",129,\"Anna\"\r\n\r\n+CME ERROR: 22\r\n"},
    });
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone.device(), 9600, true, true));
    ASSERT_EQ(import.Contacts().size(), 1u);
    EXPECT_EQ(import.Contacts().front().nome, "Anna");
    EXPECT_EQ(recorder.text(), "Impossibile importare dalla SIM\r\n"
                               "Anna: +393351112222\r\n"
                               "Importati 1 contatti dalla memora del cellulare\r\n"
                               "\r\nImportati 1 contatti in totale\r\n");
}

TEST(PhoneImportTest, TheListSkipsUnsolicitedAndMalformedLinesAndDecodesNames)
{
    const std::string lines = "\r\n+CPBR: 1,\"3471234567\",129,\"004D006100720069006F\"\r\n"
                              "\r\nRING\r\n"
                              "\r\n+CMTI: \"SM\",3\r\n"
                              "\r\n+CPBR: 2,\"3470000001\",129\r\n"
                              "\r\n+CREG: 1\r\n"
                              "\r\n+CPBR: 3,\"3470000002\",129,\"Jos\xC3\xA9, \xE2\x82\xAC\"\r\n"
                              "\r\ngarbage\r\n"
                              "\r\n+CPBR: 4,\"3470000003\",129,\"0416\"\r\n"
                              "\r\n+CLIP: \"3331234567\",129\r\n"
                              "\r\n+CPBR: 5,\"3470000004\",129,\"Ren\xE9\"\r\n";
    ScriptedPhone phone(SimWith(lines));
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone.device(), 9600, true, false));
    std::vector<std::string> names;
    std::vector<std::string> numbers;
    for (const Contact& c : import.Contacts()) {
        names.push_back(c.nome);
        numbers.push_back(c.numero);
    }
    // U+0416 has no Windows-1252 byte; UTF-8 and Windows-1252 names both arrive as Windows-1252.
    EXPECT_EQ(names, (std::vector<std::string>{"Mario", "Jos\xE9, \x80", "?", "Ren\xE9"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"1234567", "0000002", "0000003", "0000004"}));
    const std::string log = recorder.text();
    EXPECT_NE(log.find("2 righe non riconosciute\r\n\r\nImportati 4 contatti dalla memora della SIM\r\n"),
              std::string::npos);
}

TEST(PhoneImportTest, APhoneFallingSilentMidListIsGivenUpWithTheEntriesKept)
{
    auto script = SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n", "");
    ScriptedPhone phone(script);
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    EXPECT_FALSE(import.ImportFrom(phone.device(), 9600, true, false));
    ASSERT_EQ(import.Contacts().size(), 1u);
    EXPECT_EQ(import.Contacts().front().nome, "Mario");
    EXPECT_EQ(recorder.text(), "Mario: +393471234567\r\n"
                               "Nessun segnale da pi\xF9 di 30 secondi... rinuncio...\r\n"
                               "\r\nImportati 0 contatti dalla memora della SIM\r\n"
                               "\r\nNessun contatto importato\r\n");
}

TEST(PhoneImportTest, CancelEndsTheSilenceWaitPromptlyAndDropsEverything)
{
    ScriptedPhone phone(SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n", ""));
    Recorder recorder;
    PhoneImportSettings settings = QuickSettings();
    settings.listSilence = 30000ms;
    PhoneImport import(recorder.function(), settings);
    std::thread canceller([&] {
        while (recorder.text().empty())
            std::this_thread::sleep_for(10ms);
        import.Cancel();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(import.ImportFrom(phone.device(), 9600, true, true));
    const auto took = Clock::now() - start;
    canceller.join();
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(import.Contacts().empty());
    EXPECT_EQ(recorder.text(), "Mario: +393471234567\r\n");
    EXPECT_EQ(phone.commands().back(), "AT+CPBR=1,250");
}
