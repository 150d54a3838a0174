/*
 * Runs PhoneImport against a scripted fake phone on a pseudo-terminal, so that the real serial
 * path is used without hardware. A test builds a list of steps or a script, starts the phone with
 * it, and gives the terminal's device path to Probe, ImportFrom or FindAndImport. Results are then
 * checked from three sides: the contacts kept, the exact log text gathered by Recorder, and the
 * commands the phone received. The phone must be running before the import begins, and the
 * recorder must outlive the import that logs into it. Log and name bytes above 0x7F are
 * Windows-1252.
 */
#include "phonebook/PhoneImport.h"

#include "FakePhone.h"
#include "PhoneTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// One answer of the phone: the command it waits for and the exact bytes it sends back (none: it
// stays silent). Each step answers one coming of its command, in the order given.
struct Step
{
    std::string command;
    std::string reply;
};

std::string Ok(const std::string& body = "")
{
    // The body goes in front of the final result, so "\r\nNokia\r\n" becomes
    // "\r\nNokia\r\n\r\nOK\r\n". With an empty body only the final OK is sent.
    return body + "\r\nOK\r\n";
}

// The tool's fake phone, from a script of the fake-phone program, on a pseudo-terminal of this process.
std::unique_ptr<PhoneTerminal> PhoneWithScript(const std::string& script, const std::vector<Step>& steps = {})
{
    FakePhone phone;
    std::string error;
    // EXPECT is used here because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns a pointer. A bad script is therefore reported, but the function
    // goes on.
    EXPECT_TRUE(phone.LoadScript(script, error)) << error;
    // Steps are added after the script is loaded and before the phone is moved into the terminal;
    // from then on this function no longer has a usable phone to add answers to.
    for (const Step& step : steps)
        phone.AnswerOnce(step.command, step.reply);
    auto terminal = std::make_unique<PhoneTerminal>(std::move(phone));
    EXPECT_TRUE(terminal->Open(error)) << error;
    terminal->Start();
    return terminal;
}

// The fake phone answering the steps; other commands get a phone's own answers, of a phone that
// knows no phonebook and no character set (those commands get ERROR).
std::unique_ptr<PhoneTerminal> PhoneAnswering(const std::vector<Step>& steps)
{
    return PhoneWithScript("", steps);
}

// Short waits, so that tests in which the phone stays silent end quickly. The silence limits are
// 400 ms, well above the 10 ms poll pause. A test that needs another limit changes its own copy,
// as the cancel test does with listSilence.
PhoneImportSettings QuickSettings()
{
    PhoneImportSettings settings;
    settings.listSilence = 400ms;
    settings.pollPause = 10ms;
    settings.replySilence = 400ms;
    settings.quickPollMs = 20;
    return settings;
}

// Collects everything an import logs into one string, in order, so that a test can compare the
// whole text. The mutex is needed because the cancel test reads the log from a second thread while
// the import is still writing to it.
struct Recorder
{
    std::mutex mutex;
    std::string log;
    PhoneImport::LogFunction function()
    {
        // The returned function holds a pointer to this recorder. Tests declare the recorder
        // before the import, so it is destroyed after it; copying or moving a recorder would leave
        // the function writing to the old one.
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            log += text;
        };
    }
    std::string text()
    {
        // The text is copied out while the lock is held, so the caller's string does not change
        // when more is logged.
        std::lock_guard lock(mutex);
        return log;
    }
};

// A phone whose SIM holds the given list lines (OK appended) and whose phone memory is empty.
std::vector<Step> SimWith(const std::string& lines, const std::string& end = "\r\nOK\r\n")
{
    // Both storages are asked the same "AT+CPBR=?", and answers to one command are used up in
    // order: the first gives 1-250 for the SIM, the second 1-500 for the phone memory. Swapping
    // the two would make the import ask for ranges that have no step. Passing an empty end leaves
    // the SIM list without a final result, which is how tests make the phone fall silent in the
    // middle of it.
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

// Each speed tried sends one ATE0, so the three ATE0 answers stand for 9600, 19200 and 115200 in
// that order: two empty ones, then OK. The log must name only Nokia as the maker, which shows that
// the echoed command and the RING inside the answer are dropped.
TEST(PhoneImportTest, ProbeFindsAPhoneAnsweringOnlyAtTheFastestSpeed)
{
    // Written as a script of the fake-phone program: at 9600 and 19200 only noise reaches it, and it
    // echoes AT+CGMI with a ring in the middle of the answer.
    auto phone = PhoneWithScript(R"(
answer=ATE0 ->
answer=ATE0 ->
answer=ATE0 -> \r\nOK\r\n
answer=AT+CGMI -> AT+CGMI\r\r\nNokia\r\n\r\nRING\r\n\r\nOK\r\n
answer=AT+CGMM -> \r\n6310i\r\n\r\nOK\r\n
)");
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    int baud = 0;
    ASSERT_TRUE(import.Probe(phone->Device(), baud));
    EXPECT_EQ(baud, 115200);
    EXPECT_EQ(recorder.text(), "Porta " + phone->Device() +
                                   " aperta\r\n"
                                   "Provo a comunicare a 9600 baud\r\n"
                                   "Il dispositivo non risponde a 9600 baud...\r\n"
                                   "Provo a comunicare a 19200 baud\r\n"
                                   "Il dispositivo non risponde a 19200 baud...\r\n"
                                   "Provo a comunicare a 115200 baud\r\n"
                                   "Connessione con la porta " +
                                   phone->Device() +
                                   " stabilita\r\n"
                                   "Produttore: Nokia\r\n"
                                   "Modello: 6310i\r\n");
}

// The first ATE0 gets an answer that is not OK, so it is logged and the next speed is tried. At
// 19200 the OK establishes the connection, but the error to AT+CGMI makes Probe return false all
// the same: a port that answers is not enough to count as a phone.
TEST(PhoneImportTest, ProbeReportsStrangeAnswersAndDevicesThatAreNotPhones)
{
    {
        auto phone = PhoneWithScript(R"(
answer=ATE0 -> \r\n??x\r\n
answer=ATE0 -> \r\nOK\r\n
answer=AT+CGMI -> \r\n+CME ERROR: 3\r\n
)");
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        int baud = 0;
        EXPECT_FALSE(import.Probe(phone->Device(), baud));
        const std::string log = recorder.text();
        EXPECT_NE(log.find("\"Il dispositivo risponde in maniera sconosciuta (??x)\r\n\""),
                  std::string::npos);
        // Only the end of the log is compared here, because the lines for the 9600 attempt come
        // before it and the strange answer among them is checked above.
        EXPECT_TRUE(log.ends_with("Provo a comunicare a 19200 baud\r\n"
                                  "Connessione con la porta " +
                                  phone->Device() +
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
    // Each device goes through both entry points. Probe logs a different line for a port that
    // cannot be opened and one whose settings cannot be read, while ImportFrom gives the same "err
    // 1" for both.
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
    // The expected fields join up to the logged number. In the third case 39, 0212 and 34567 make
    // +39021234567, so the leading zero of a landline stays in the prefix. The first two cases
    // must give the same split whether or not the phone stored the +39.
    const Case cases[] = {
        {"+CPBR: 1,\"3471234567\",129,\"Mario\"", "39", "347", "1234567", "Mario: +393471234567\r\n"},
        {"+CPBR: 2,\"+393471234567\",145,\"Luca\"", "39", "347", "1234567", "Luca: +393471234567\r\n"},
        {"+CPBR: 3,\"021234567\",129,\"Ufficio\"", "39", "0212", "34567", "Ufficio: +39021234567\r\n"},
    };
    std::string lines;
    for (const Case& c : cases)
        lines += std::string("\r\n") + c.line + "\r\n";
    auto phone = PhoneAnswering(SimWith(lines));
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone->Device(), 9600, true, true));

    // This must be an ASSERT: the loop below advances the contact iterator once for each case and
    // would run past the end if contacts were missing.
    ASSERT_EQ(import.Contacts().size(), std::size(cases));
    auto contact = import.Contacts().begin();
    std::string expectedLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(contact->intpref, c.intpref);
        EXPECT_EQ(contact->oppref, c.oppref);
        EXPECT_EQ(contact->numero, c.numero);
        // The order is 1 for each contact; it does not follow the entry's index on the line, which
        // runs 1, 2, 3 here.
        EXPECT_EQ(contact->ordine, 1u);
        EXPECT_EQ(contact->dataNascita.value, 0.0);
        EXPECT_TRUE(contact->cognome.empty());
        expectedLog += c.log;
        ++contact;
    }
    EXPECT_EQ(recorder.text(), expectedLog + "\r\nImportati 3 contatti dalla memora della SIM\r\n"
                                             "Importati 0 contatti dalla memora del cellulare\r\n"
                                             "\r\nImportati 3 contatti in totale\r\n");
    // The whole conversation is fixed: the character set is asked once, before any storage, then
    // each storage is selected, asked for its range and read with the bounds it gave, so (1-250)
    // leads to "AT+CPBR=1,250". No ATE0 appears, since ImportFrom is given the speed and does not
    // probe.
    EXPECT_EQ(phone->CommandLog(),
              (std::vector<std::string>{"AT+CSCS?", "AT+CPBS=\"SM\"", "AT+CPBR=?", "AT+CPBR=1,250",
                                        "AT+CPBS=\"ME\"", "AT+CPBR=?", "AT+CPBR=1,500"}));
}

// With both storages off the import fails without sending a single command, not even the character
// set question.
TEST(PhoneImportTest, NothingIsReadWhenNoStorageIsChosen)
{
    auto phone = PhoneWithScript("");
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    EXPECT_FALSE(import.ImportFrom(phone->Device(), 9600, false, false));
    EXPECT_EQ(recorder.text(), "\r\nNessun contatto importato\r\n");
    EXPECT_TRUE(phone->CommandLog().empty());
}

TEST(PhoneImportTest, ARefusedSimStillLetsThePhoneMemoryBeRead)
{
    // There is only one "AT+CPBR=?" step, and it belongs to the phone memory: after the refused
    // AT+CPBS the SIM must not be asked for its range, or it would use that answer up. The list
    // itself ends with an error instead of OK, and the entry read before it still counts, so the
    // import succeeds. Entry 5 has no name field and is the one unrecognised line.
    auto phone = PhoneAnswering({
        {"AT+CPBS=\"SM\"", "\r\n+CME ERROR: 10\r\n"},
        {"AT+CPBS=\"ME\"", Ok()},
        {"AT+CPBR=?", "\r\n+CPBR: (1-9),20,14\r\n\r\nOK\r\n"},
        {"AT+CPBR=1,9", "\r\n+CPBR: 4,\"3351112222\",129,\"Anna\"\r\n"
                        "\r\n+CPBR: 5,\"3351112223\",129\r\n"
                        "\r\n+CME ERROR: 22\r\n"},
    });
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone->Device(), 9600, true, true));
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
    // Of the ten lines, RING, +CMTI, +CREG and +CLIP are passed over without being counted. Entry
    // 2, which has no name, and "garbage" are the two unrecognised lines. Four contacts remain.
    // Entry 3 has a comma inside the quoted name, so a plain split at commas would break it. No
    // answer to AT+CSCS? is scripted, so the encoding has to be judged from each name.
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
    auto phone = PhoneAnswering(SimWith(lines));
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone->Device(), 9600, true, false));
    std::vector<std::string> names;
    std::vector<std::string> numbers;
    for (const Contact& c : import.Contacts()) {
        names.push_back(c.nome);
        numbers.push_back(c.numero);
    }
    // U+0416 has no Windows-1252 byte; UTF-8 and Windows-1252 names both arrive as Windows-1252.
    EXPECT_EQ(names, (std::vector<std::string>{"Mario", "Jos\xE9, \x80", "?", "Ren\xE9"}));
    // The number 0000001 of entry 2 is absent, which shows that the whole entry is dropped and not
    // kept without a name.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1234567", "0000002", "0000003", "0000004"}));
    const std::string log = recorder.text();
    EXPECT_NE(log.find("2 righe non riconosciute\r\n\r\nImportati 4 contatti dalla memora della SIM\r\n"),
              std::string::npos);
}

// Mario stays in Contacts() although ImportFrom returns false and the summary counts 0 for the
// SIM. The "30 secondi" in the log is fixed wording: the limit set for this test is 400 ms.
TEST(PhoneImportTest, APhoneFallingSilentMidListIsGivenUpWithTheEntriesKept)
{
    auto script = SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n", "");
    auto phone = PhoneAnswering(script);
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    EXPECT_FALSE(import.ImportFrom(phone->Device(), 9600, true, false));
    ASSERT_EQ(import.Contacts().size(), 1u);
    EXPECT_EQ(import.Contacts().front().nome, "Mario");
    EXPECT_EQ(recorder.text(), "Mario: +393471234567\r\n"
                               "Nessun segnale da pi\xF9 di 30 secondi... rinuncio...\r\n"
                               "\r\nImportati 0 contatti dalla memora della SIM\r\n"
                               "\r\nNessun contatto importato\r\n");
}

TEST(PhoneImportTest, CancelEndsTheSilenceWaitPromptlyAndDropsEverything)
{
    auto phone = PhoneAnswering(SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n", ""));
    Recorder recorder;
    PhoneImportSettings settings = QuickSettings();
    // With a silence limit of 30 s, a return within the 5 s checked below can only come from
    // Cancel, not from the import giving up by itself.
    settings.listSilence = 30000ms;
    PhoneImport import(recorder.function(), settings);
    // Waiting for the first log text makes sure that Mario has been read and the import is in the
    // middle of the list when Cancel arrives. The 10 s deadline lets the thread finish, and the
    // join return, even if nothing is ever logged.
    std::thread canceller([&] {
        const auto deadline = Clock::now() + 10s;
        while (recorder.text().empty() && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        import.Cancel();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(import.ImportFrom(phone->Device(), 9600, true, true));
    // The time is taken before the join, so it measures only the import.
    const auto took = Clock::now() - start;
    canceller.join();
    EXPECT_LT(took, 5s);
    // Unlike a silence, a cancel discards the entries already read and logs no summary. The last
    // command is still the SIM list, so the phone memory is not started even though it was asked
    // for.
    EXPECT_TRUE(import.Contacts().empty());
    EXPECT_EQ(recorder.text(), "Mario: +393471234567\r\n");
    EXPECT_EQ(phone->CommandLog().back(), "AT+CPBR=1,250");
}

TEST(PhoneImportTest, ACountOfOneFromTheSimTakesTheSingular)
{
    auto phone = PhoneAnswering(SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n"));
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    ASSERT_TRUE(import.ImportFrom(phone->Device(), 9600, true, true));
    // The singular line reads "memoria" and the plural one "memora". The comparison is byte for
    // byte, so a change to either wording in the import must be made here too.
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
    // The s suffix keeps the zero byte in the GSM name; a plain literal would end there. In GSM,
    // 0x1B starts a two-byte character, so 1B 65 is the euro sign, and 0x10 is a Greek letter with
    // no Windows-1252 byte, hence "?". "0416" stays text under IRA but is one unmappable character
    // under UCS2. 0055 0043 0053 0032 spells UCS2 itself, so the answer naming the set may be
    // encoded too. In the last case nothing is known, and hex, UTF-8 and Windows-1252 names must
    // all be recognised by their form.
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
        // The step can go at the end although its command is the first one sent, because steps are
        // matched by command and only those for the same command depend on order. Without it the
        // phone answers ERROR.
        if (!c.characterSet.empty())
            script.push_back({"AT+CSCS?", c.characterSet});
        auto phone = PhoneAnswering(script);
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        ASSERT_TRUE(import.ImportFrom(phone->Device(), 9600, true, false));
        std::vector<std::string> names;
        for (const Contact& contact : import.Contacts())
            names.push_back(contact.nome);
        std::vector<std::string> expected;
        for (const auto& [raw, name] : c.names)
            expected.push_back(name);
        // Comparing the whole lists also catches a name that was dropped or came out of order.
        EXPECT_EQ(names, expected);
        EXPECT_EQ(phone->CommandLog().front(), "AT+CSCS?");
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
        // An empty device list is not a special case in the log: the opening line and the advice
        // are both still written.
        EXPECT_FALSE(import.FindAndImport({}, true, true));
        EXPECT_EQ(recorder.text(), searching + conclusion);
    }
    {
        SCOPED_TRACE("devices that do not open and one that stays silent");
        auto silent = PhoneWithScript("silent=on\n");
        Recorder recorder;
        PhoneImport import(recorder.function(), QuickSettings());
        EXPECT_FALSE(
            import.FindAndImport({"/nonexistent/ttyUSB9", "/dev/null", silent->Device()}, true, true));
        EXPECT_EQ(recorder.text(), searching +
                                       "Impossibile aprire la porta /nonexistent/ttyUSB9\r\n"
                                       "Impossibile determinare i parametri di connessione\r\n"
                                       "Porta " +
                                       silent->Device() +
                                       " aperta\r\n"
                                       "Provo a comunicare a 9600 baud\r\n"
                                       "Il dispositivo non risponde a 9600 baud...\r\n"
                                       "Provo a comunicare a 19200 baud\r\n"
                                       "Il dispositivo non risponde a 19200 baud...\r\n"
                                       "Provo a comunicare a 115200 baud\r\n"
                                       "Il dispositivo non risponde a 115200 baud...\r\n" +
                                       conclusion);
        // One ATE0 for each of the three speeds and nothing more: the maker and model are not
        // asked for until a speed has answered.
        EXPECT_EQ(silent->CommandLog(), (std::vector<std::string>{"ATE0", "ATE0", "ATE0"}));
    }
}

TEST(PhoneImportTest, TheFirstPhoneThatAnswersIsReadAndTheOthersAreLeftAlone)
{
    // This phone would answer a probe, so its empty command log at the end shows that the search
    // stopped at the first phone and not that this one was unable to reply.
    auto other = PhoneAnswering({{"ATE0", Ok()}});
    std::vector<Step> script = SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n");
    // FindAndImport probes before it reads, so the probing answers are needed besides those of
    // SimWith. ATE0 gets OK at once, so the first speed tried is kept.
    script.insert(script.begin(),
                  {{"ATE0", Ok()}, {"AT+CGMI", "\r\nNokia\r\n" + Ok()}, {"AT+CGMM", "\r\n6310i\r\n" + Ok()}});
    auto phone = PhoneAnswering(script);
    Recorder recorder;
    PhoneImport import(recorder.function(), QuickSettings());
    EXPECT_TRUE(import.FindAndImport({"/nonexistent/ttyUSB9", phone->Device(), other->Device()}, true, true));
    ASSERT_EQ(import.Contacts().size(), 1u);
    const std::string log = recorder.text();
    EXPECT_NE(log.find("Connessione con la porta " + phone->Device() + " stabilita\r\n"), std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("\r\nImportato 1 contatto in totale\r\n")) << log;
    EXPECT_EQ(log.find("Nessun cellulare trovato"), std::string::npos) << log;
    EXPECT_TRUE(other->CommandLog().empty());
}

TEST(PhoneImportTest, APortInUseNamesItsHolderAndTheSearchGoesOn)
{
    test::TempDir locks;
    PhoneImportSettings settings = QuickSettings();
    settings.lockFolders = {locks.path()};
    auto held = PhoneWithScript("");
    // Another program holds the first port's lock file.
    const pid_t holder = ::fork();
    // The child does nothing but sleep, so it never runs the rest of the test or its destructors.
    // Its only purpose is to be a live process with a pid other than this program's, until the
    // SIGKILL below.
    if (holder == 0) {
        for (;;)
            ::pause();
    }
    ASSERT_GT(holder, 0);
    char lockLine[16];
    // The lock file holds the pid right-aligned in ten characters and a newline, 11 bytes in all,
    // or 12 with the terminating zero, which fits the 16-byte buffer.
    std::snprintf(lockLine, sizeof lockLine, "%10d\n", int(holder));
    test::writeAll(locks.file(SerialLock::FileName(held->Device())), lockLine);

    std::vector<Step> script = SimWith("\r\n+CPBR: 1,\"3471234567\",129,\"Mario\"\r\n");
    script.insert(script.begin(),
                  {{"ATE0", Ok()}, {"AT+CGMI", "\r\nNokia\r\n" + Ok()}, {"AT+CGMM", "\r\n6310i\r\n" + Ok()}});
    auto phone = PhoneAnswering(script);
    Recorder recorder;
    PhoneImport import(recorder.function(), settings);
    // EXPECT and not ASSERT: a failed ASSERT would leave the test here and the child would go on
    // running, as it is killed and reaped only in the next lines.
    EXPECT_TRUE(import.FindAndImport({held->Device(), phone->Device()}, true, true));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const std::string log = recorder.text();
    EXPECT_TRUE(log.starts_with("Ricerca collegamenti ad un cellulare...\r\n" + held->Device() +
                                " \xE8 in uso da un altro programma (pid " + std::to_string(holder) +
                                ")\r\n"))
        << log;
    // The held port is recognised from its lock, before any command is sent, so the other
    // program's conversation is not disturbed.
    EXPECT_TRUE(held->CommandLog().empty());
    EXPECT_EQ(import.Contacts().size(), 1u);

    // Held inside this program (the modem route sending): the import says so.
    SerialPortSettings portSettings;
    // The route and the import must look in the same lock folder for one to see the other's hold.
    // The route stays open until the end of the test, so the second import finds the port taken
    // and logs just this one line, with no pid and no summary.
    portSettings.lockFolders = {locks.path()};
    SerialPort route(portSettings);
    ASSERT_EQ(route.Open(phone->Device(), 115200), 0);
    Recorder second;
    PhoneImport again(second.function(), settings);
    EXPECT_FALSE(again.ImportFrom(phone->Device(), 9600, true, true));
    EXPECT_EQ(second.text(), phone->Device() +
                                 " \xE8 gi\xE0 in uso in questo programma (dall'importazione della rubrica o "
                                 "dall'invio con il modem)\r\n");
}
