#include "phonebook/PhoneImport.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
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
    EXPECT_EQ(recorder.text(), "Porta " + phone.device() +
                                   " aperta\r\n"
                                   "Provo a comunicare a 9600 baud\r\n"
                                   "Il dispositivo non risponde a 9600 baud...\r\n"
                                   "Provo a comunicare a 19200 baud\r\n"
                                   "Il dispositivo non risponde a 19200 baud...\r\n"
                                   "Provo a comunicare a 115200 baud\r\n"
                                   "Connessione con la porta " +
                                   phone.device() +
                                   " stabilita\r\n"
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
                                  "Connessione con la porta " +
                                  phone.device() +
                                  " stabilita\r\n"
                                  "Il dispositivo sembra non essere un cellulare...\r\n"))
            << log;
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
    EXPECT_EQ(phone.commands(),
              (std::vector<std::string>{"AT+CSCS?", "AT+CPBS=\"SM\"", "AT+CPBR=?", "AT+CPBR=1,250",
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
        {"AT+CPBR=1,9", "\r\n+CPBR: 4,\"3351112222\",129,\"Anna\"\r\n"
                        "\r\n+CPBR: 5,\"3351112223\",129\r\n"
                        "\r\n+CME ERROR: 22\r\n"},
    });
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone.device(), 9600, true, true));
    ASSERT_EQ(import.Contacts().size(), 1u);
    EXPECT_EQ(import.Contacts().front().nome, "Anna");
    // A count of one takes the singular.
    EXPECT_EQ(recorder.text(), "Impossibile importare dalla SIM\r\n"
                               "Anna: +393351112222\r\n"
                               "1 riga non riconosciuta\r\n"
                               "Importato 1 contatto dalla memoria del cellulare\r\n"
                               "\r\nImportato 1 contatto in totale\r\n");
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

TEST(PhoneImportTest, ACountOfOneFromTheSimTakesTheSingular)
{
    ScriptedPhone phone(SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n"));
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone.device(), 9600, true, true));
    EXPECT_EQ(recorder.text(), "Mario: +393471234567\r\n"
                               "\r\nImportato 1 contatto dalla memoria della SIM\r\n"
                               "Importati 0 contatti dalla memora del cellulare\r\n"
                               "\r\nImportato 1 contatto in totale\r\n");
}

// Names as each character set gives them on the line, and what they read as. The hex-looking names
// are plain text unless the phone says UCS2.
TEST(PhoneImportTest, NamesAreReadInTheCharacterSetThePhoneSays)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* what;
        std::string characterSet; // the answer to AT+CSCS?; empty: the phone answers ERROR
        std::vector<std::pair<std::string, std::string>> names; // on the line, Windows-1252
    };
    const Case cases[] = {
        {"GSM",
         "\r\n+CSCS: \"GSM\"\r\n\r\nOK\r\n",
         {{"Fede", "Fede"},
          {"CAFE", "CAFE"},
          {"Dede", "Dede"},
          {"Abba", "Abba"},
          {"1234", "1234"},
          {"Agn\x04s \x00\x01\x02"s, "Agn\xE8s @\xA3$"},
          {"\x10 \x11 \x1B\x65 \x1B\x3C\x1B\x3E"s, "? _ \x80 []"},
          {"Nicol\x08 \x5D\x7F"s, "Nicol\xF2 \xD1\xE0"}}},
        {"IRA", "\r\n+CSCS: \"IRA\"\r\n\r\nOK\r\n", {{"Fede", "Fede"}, {"1234", "1234"}, {"0416", "0416"}}},
        {"8859-1, lower case",
         "\r\n+CSCS: \"8859-1\"\r\n\r\nOK\r\n",
         {{"CAFE", "CAFE"}, {"Ren\xE9", "Ren\xE9"}}},
        {"UCS2",
         "\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n",
         {{"004D006100720069006F", "Mario"}, {"0046006500640065002020AC", "Fede \x80"}, {"0416", "?"}}},
        {"UTF-8", "\r\n+CSCS: \"UTF-8\"\r\n\r\nOK\r\n", {{"Jos\xC3\xA9", "Jos\xE9"}, {"Abba", "Abba"}}},
        {"UCS2, named in UCS2",
         "\r\n+CSCS: \"0055004300530032\"\r\n\r\nOK\r\n",
         {{"004D006100720069006F", "Mario"}}},
        {"a phone that does not know the question",
         "",
         {{"004D006100720069006F", "Mario"}, {"Jos\xC3\xA9", "Jos\xE9"}, {"Ren\xE9", "Ren\xE9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines;
        int index = 1;
        for (const auto& [raw, name] : c.names)
            lines += "\r\n+CPBR: " + std::to_string(index++) + ",\"3471234567\",129,\"" + raw + "\"\r\n";
        std::vector<Step> script = SimWith(lines);
        if (!c.characterSet.empty())
            script.push_back({"AT+CSCS?", c.characterSet});
        ScriptedPhone phone(script);
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        ASSERT_TRUE(import.ImportFrom(phone.device(), 9600, true, false));
        std::vector<std::string> names;
        for (const Contact& contact : import.Contacts())
            names.push_back(contact.nome);
        std::vector<std::string> expected;
        for (const auto& [raw, name] : c.names)
            expected.push_back(name);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(phone.commands().front(), "AT+CSCS?");
    }
}

TEST(PhoneImportTest, WhenNoPhoneAnswersTheLogEndsWithWhatToCheck)
{
    const std::string searching = "Ricerca collegamenti ad un cellulare...\r\n";
    const std::string conclusion =
        "\r\nNessun cellulare trovato: controlla il cavo, che il cellulare sia acceso e sbloccato, "
        "l'impostazione \"SerialPorts\" di installation.ini e che il tuo utente sia nel gruppo "
        "\"dialout\"\r\n";
    {
        SCOPED_TRACE("no device to try");
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        EXPECT_FALSE(import.FindAndImport({}, true, true));
        EXPECT_EQ(recorder.text(), searching + conclusion);
    }
    {
        SCOPED_TRACE("devices that do not open and one that stays silent");
        ScriptedPhone silent({{"ATE0", ""}, {"ATE0", ""}, {"ATE0", ""}});
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        EXPECT_FALSE(
            import.FindAndImport({"/nonexistent/ttyUSB9", "/dev/null", silent.device()}, true, true));
        EXPECT_EQ(recorder.text(), searching +
                                       "Impossibile aprire la porta /nonexistent/ttyUSB9\r\n"
                                       "Impossibile determinare i parametri di connessione\r\n"
                                       "Porta " +
                                       silent.device() +
                                       " aperta\r\n"
                                       "Provo a comunicare a 9600 baud\r\n"
                                       "Il dispositivo non risponde a 9600 baud...\r\n"
                                       "Provo a comunicare a 19200 baud\r\n"
                                       "Il dispositivo non risponde a 19200 baud...\r\n"
                                       "Provo a comunicare a 115200 baud\r\n"
                                       "Il dispositivo non risponde a 115200 baud...\r\n" +
                                       conclusion);
        EXPECT_EQ(silent.commands(), (std::vector<std::string>{"ATE0", "ATE0", "ATE0"}));
    }
}

TEST(PhoneImportTest, TheFirstPhoneThatAnswersIsReadAndTheOthersAreLeftAlone)
{
    ScriptedPhone other({{"ATE0", Ok()}});
    std::vector<Step> script = SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n");
    script.insert(script.begin(),
                  {{"ATE0", Ok()}, {"AT+CGMI", "\r\nNokia\r\n" + Ok()}, {"AT+CGMM", "\r\n6310i\r\n" + Ok()}});
    ScriptedPhone phone(script);
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    EXPECT_TRUE(import.FindAndImport({"/nonexistent/ttyUSB9", phone.device(), other.device()}, true, true));
    ASSERT_EQ(import.Contacts().size(), 1u);
    const std::string log = recorder.text();
    EXPECT_NE(log.find("Connessione con la porta " + phone.device() + " stabilita\r\n"), std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("\r\nImportato 1 contatto in totale\r\n")) << log;
    EXPECT_EQ(log.find("Nessun cellulare trovato"), std::string::npos) << log;
    EXPECT_TRUE(other.commands().empty());
}

TEST(PhoneImportTest, APortInUseNamesItsHolderAndTheSearchGoesOn)
{
    test::TempDir locks;
    PhoneImportSettings settings = QuickSettings();
    settings.lockFolders = {locks.path()};
    ScriptedPhone held({});
    // Another program holds the first port's lock file.
    const pid_t holder = ::fork();
    if (holder == 0) {
        for (;;)
            ::pause();
    }
    ASSERT_GT(holder, 0);
    char lockLine[16];
    std::snprintf(lockLine, sizeof lockLine, "%10d\n", int(holder));
    test::writeAll(locks.file(SerialLock::FileName(held.device())), lockLine);

    std::vector<Step> script = SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n");
    script.insert(script.begin(),
                  {{"ATE0", Ok()}, {"AT+CGMI", "\r\nNokia\r\n" + Ok()}, {"AT+CGMM", "\r\n6310i\r\n" + Ok()}});
    ScriptedPhone phone(script);
    Recorder recorder;
    PhoneImport import(recorder.function(), settings);
    EXPECT_TRUE(import.FindAndImport({held.device(), phone.device()}, true, true));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const std::string log = recorder.text();
    EXPECT_TRUE(log.starts_with("Ricerca collegamenti ad un cellulare...\r\n" + held.device() +
                                " \xE8 in uso da un altro programma (pid " + std::to_string(holder) +
                                ")\r\n"))
        << log;
    EXPECT_TRUE(held.commands().empty());
    EXPECT_EQ(import.Contacts().size(), 1u);

    // Held inside this program (the modem route sending): the import says so.
    SerialPortSettings portSettings;
    portSettings.lockFolders = {locks.path()};
    SerialPort route(portSettings);
    ASSERT_EQ(route.Open(phone.device(), 115200), 0);
    Recorder second;
    PhoneImport again(second.function(), settings);
    EXPECT_FALSE(again.ImportFrom(phone.device(), 9600, true, true));
    EXPECT_EQ(second.text(), phone.device() +
                                 " \xE8 gi\xE0 in uso in questo programma (dall'importazione della rubrica o "
                                 "dall'invio con il modem)\r\n");
}
