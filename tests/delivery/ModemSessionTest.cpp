#include "delivery/modem/ModemSession.h"

#include "common/StringTable.h"
#include "delivery/modem/PinSource.h"
#include "delivery/modem/SmsSubmitPdu.h"
#include "delivery/modem/StatusReportPdu.h"

#include "PhoneTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = ModemSession::Result::Kind;

namespace {

// The fake phone on a pseudo-terminal of this process, playing the modem from a script.
std::unique_ptr<PhoneTerminal> StartPhone(const std::string& script)
{
    FakePhone phone;
    std::string error;
    if (!phone.LoadScript(script, error)) {
        ADD_FAILURE() << "script: " << error;
        return nullptr;
    }
    auto terminal = std::make_unique<PhoneTerminal>(std::move(phone));
    if (!terminal->Open(error)) {
        ADD_FAILURE() << "terminal: " << error;
        return nullptr;
    }
    terminal->Start();
    return terminal;
}

// PINs handed out in order; records what each request said.
class ScriptedPins : public PinSource
{
public:
    explicit ScriptedPins(std::vector<std::string> pins) : m_pins(std::move(pins)) {}
    std::optional<std::string> Pin(bool refusedBefore) override
    {
        m_asked.push_back(refusedBefore);
        if (m_pins.empty())
            return std::nullopt;
        std::string pin = m_pins.front();
        if (m_pins.size() > 1)
            m_pins.erase(m_pins.begin());
        return pin;
    }
    std::vector<std::string> m_pins;
    std::vector<bool> m_asked;
};

std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& start)
{
    std::vector<std::string> found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.starts_with(start); });
    return found;
}

SubmitPart PartFor(const std::string& text, bool statusReport = false)
{
    MobileNumber to;
    to.intpref = "39";
    to.oppref = "347";
    to.numero = "1234567";
    SubmitSettings settings;
    settings.statusReport = statusReport;
    const std::vector<SubmitPart> parts = SmsSubmitPdu::Encode(text, to, settings);
    EXPECT_EQ(parts.size(), 1u);
    return parts.empty() ? SubmitPart{} : parts.front();
}

class ModemSessionTest : public ::testing::Test
{
protected:
    // A session on the phone's device, with waits short enough for tests.
    std::unique_ptr<ModemSession> Session(const PhoneTerminal& phone, int registrationSeconds = 10)
    {
        ModemSettings settings;
        settings.device = phone.Device();
        settings.registrationWaitSeconds = registrationSeconds;
        settings.deliveryReports = m_reports;
        settings.serviceCentre = m_serviceCentre;
        return std::make_unique<ModemSession>(settings, Tuning());
    }
    ModemSession::Tuning Tuning() const
    {
        ModemSession::Tuning tuning;
        tuning.commandTimeoutMs = m_commandTimeoutMs;
        tuning.registrationPollMs = m_pollMs;
        tuning.storeReports = m_storeReports;
        tuning.port.lockFolders = {m_locks.path()};
        return tuning;
    }

    test::TempDir m_locks;
    bool m_reports = false;
    bool m_storeReports = false;
    std::string m_serviceCentre;
    int m_commandTimeoutMs = 5000;
    int m_pollMs = 50;
};

} // namespace

TEST_F(ModemSessionTest, OpensAReadyModemAndSendsPartsTheModemReadsBack)
{
    auto phone = StartPhone("reference=254\n");
    ASSERT_TRUE(phone);
    auto session = Session(*phone);
    const ModemSession::Result opened = session->Open(nullptr);
    ASSERT_TRUE(opened.IsOk()) << opened.reason;
    EXPECT_FALSE(opened.pinRefused);
    EXPECT_EQ(phone->CommandLog(), (std::vector<std::string>{"ATE0", "AT+CMEE=1", "AT+CPIN?", "AT+CREG?",
                                                             "AT+CMGF=0", "AT+CSCA?"}));
    EXPECT_EQ(session->ServiceCentre(), "+393492000200");
    EXPECT_FALSE(session->ReportsAnnounced());

    for (int expected : {254, 255, 0}) {
        const ModemSession::Result sent = session->SendPart(PartFor("Ciao, a domani!"), 10000);
        ASSERT_TRUE(sent.IsOk()) << sent.reason;
        EXPECT_EQ(sent.reference, expected);
    }
    const std::vector<ReceivedMessage> messages = phone->Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].number, "+393471234567");
    EXPECT_EQ(messages[0].text, "Ciao, a domani!");
}

TEST_F(ModemSessionTest, AModemThatEchoesItsCommandsUntilAte0)
{
    auto phone = StartPhone("echo=ate\n");
    ASSERT_TRUE(phone);
    auto session = Session(*phone);
    ASSERT_TRUE(session->Open(nullptr).IsOk());
    const ModemSession::Result sent = session->SendPart(PartFor("echo"), 10000);
    EXPECT_TRUE(sent.IsOk()) << sent.reason;
    EXPECT_EQ(phone->Messages().size(), 1u);
}

TEST_F(ModemSessionTest, DeliveryReportsAreAskedForAndTheirLinesKeptForTheCaller)
{
    struct Case
    {
        bool store;
        std::string script;
        std::string cnmi;
        std::string line; // how the report is announced
    };
    const Case cases[] = {
        {false, "", "AT+CNMI=2,1,0,1,0", "+CDS: "},
        {true, "", "AT+CNMI=2,1,0,2,0", "+CDSI: \"SR\","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cnmi);
        m_reports = true;
        m_storeReports = c.store;
        auto phone = StartPhone("report=delivered after 100 ms\n" + c.script);
        ASSERT_TRUE(phone);
        auto session = Session(*phone);
        ASSERT_TRUE(session->Open(nullptr).IsOk());
        EXPECT_TRUE(session->ReportsAnnounced());
        EXPECT_EQ(Matching(phone->CommandLog(), "AT+CNMI").back(), c.cnmi);
        const ModemSession::Result sent = session->SendPart(PartFor("report", true), 10000);
        ASSERT_TRUE(sent.IsOk()) << sent.reason;
        AtChannel& channel = session->Channel();
        ASSERT_EQ(channel.WaitUnsolicited(10000, 0), AtChannel::Waited::Unsolicited);
        const std::vector<AtUnsolicited> lines = channel.TakeUnsolicited();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].line.starts_with(c.line)) << lines[0].line;
        if (!c.store) {
            const std::optional<StatusReport> report = StatusReportPdu::Decode(lines[0].pdu);
            ASSERT_TRUE(report);
            EXPECT_EQ(report->reference, sent.reference);
            EXPECT_EQ(report->outcome, StatusReport::Outcome::Delivered);
        }
    }
}

TEST_F(ModemSessionTest, TheSimPinComesFromTheSourceAndARefusedOneIsNeverSentAgain)
{
    struct Case
    {
        const char* what;
        std::string script;
        bool withSource;
        std::vector<std::string> pins;
        Kind kind;
        int reasonId; // 0: none
        bool pinRefused;
        std::vector<std::string> pinCommands;
        std::vector<bool> asked;
    };
    const Case cases[] = {
        {"right PIN", "pin=1234\n", true, {"1234"}, Kind::Ok, 0, false, {"AT+CPIN=\"1234\""}, {false}},
        {"a stored PIN refused, the user's right",
         "pin=1234\n",
         true,
         {"0000", "1234"},
         Kind::Ok,
         0,
         true,
         {"AT+CPIN=\"0000\"", "AT+CPIN=\"1234\""},
         {false, true}},
        {"the same refused PIN again is not sent",
         "pin=1234\n",
         true,
         {"0000"},
         Kind::FailedForNow,
         40731,
         true,
         {"AT+CPIN=\"0000\""},
         {false, true}},
        {"the user declines", "pin=1234\n", true, {}, Kind::FailedForNow, 40730, false, {}, {false}},
        {"no source", "pin=1234\n", false, {}, Kind::FailedForNow, 40730, false, {}, {}},
        {"a PIN that is not digits never reaches the modem",
         "pin=1234\n",
         true,
         {"12\"3"},
         Kind::FailedForNow,
         40731,
         true,
         {},
         {false}},
        {"PUK: nothing asked", "sim=puk\n", true, {"1234"}, Kind::FailedForNow, 40732, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = StartPhone(c.script);
        ASSERT_TRUE(phone);
        auto session = Session(*phone);
        ScriptedPins pins(c.pins);
        const ModemSession::Result opened = session->Open(c.withSource ? &pins : nullptr);
        EXPECT_EQ(opened.kind, c.kind) << opened.reason;
        if (c.reasonId != 0) {
            EXPECT_EQ(opened.reason, StringTable::text(c.reasonId));
        }
        EXPECT_EQ(opened.pinRefused, c.pinRefused);
        EXPECT_EQ(Matching(phone->CommandLog(), "AT+CPIN="), c.pinCommands);
        EXPECT_EQ(pins.m_asked, c.asked);
        EXPECT_EQ(session->IsOpen(), c.kind == Kind::Ok);
    }
}

TEST_F(ModemSessionTest, ThreeWrongPinsBlockTheSimAndThenThePukStops)
{
    auto phone = StartPhone("pin=1234\n");
    ASSERT_TRUE(phone);
    ScriptedPins pins({"1111", "2222", "3333", "1234"});
    auto session = Session(*phone);
    const ModemSession::Result opened = session->Open(&pins);
    EXPECT_EQ(opened.kind, Kind::FailedForNow);
    EXPECT_EQ(opened.reason, StringTable::text(40732));
    EXPECT_TRUE(opened.pinRefused);
    EXPECT_EQ(Matching(phone->CommandLog(), "AT+CPIN=").size(), 3u);
}

TEST_F(ModemSessionTest, SimProblemsSayWhatIsWrong)
{
    auto phone = StartPhone("sim=missing\n");
    ASSERT_TRUE(phone);
    const ModemSession::Result opened = Session(*phone)->Open(nullptr);
    EXPECT_EQ(opened.kind, Kind::FailedForGood);
    EXPECT_EQ(opened.reason, "Il modem ha rifiutato il comando AT+CPIN?: nel modem non c'\xE8 la SIM");
}

TEST_F(ModemSessionTest, RegistrationIsAwaitedAndItsAbsenceIsAFailureForNow)
{
    struct Case
    {
        const char* what;
        std::string script;
        int seconds;
        Kind kind;
        std::string reason;
        int cregAsks; // -1: not checked (the fake counts the questions of both kinds)
        int ceregAsks;
    };
    const Case cases[] = {
        {"home after three asks", "registration=home after 3 asks\n", 10, Kind::Ok, "", 2, 2},
        {"roaming", "registration=roaming after 2 asks\n", 10, Kind::Ok, "", 2, 1},
        {"LTE only", "lte=only\nregistration=home\n", 10, Kind::Ok, "", 1, 1},
        {"a 2G modem is asked CEREG once", "lte=off\nregistration=home after 3 asks\n", 10, Kind::Ok, "", 4,
         1},
        {"never registered", "registration=home after 100000 asks\n", 1, Kind::FailedForNow,
         "Il modem non si \xE8 registrato sulla rete entro 1 secondi (nessuna copertura?)", -1, -1},
        {"denied", "registration=denied\n", 1, Kind::FailedForNow,
         "La rete ha rifiutato la registrazione della SIM", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = StartPhone(c.script);
        ASSERT_TRUE(phone);
        auto session = Session(*phone, c.seconds);
        const ModemSession::Result opened = session->Open(nullptr);
        EXPECT_EQ(opened.kind, c.kind) << opened.reason;
        EXPECT_EQ(opened.reason, c.reason);
        const std::vector<std::string> log = phone->CommandLog();
        if (c.cregAsks >= 0) {
            EXPECT_EQ(Matching(log, "AT+CREG?").size(), size_t(c.cregAsks));
            EXPECT_EQ(Matching(log, "AT+CEREG?").size(), size_t(c.ceregAsks));
        }
        // Registration news asked for while waiting are switched off again.
        if (Matching(log, "AT+CREG=1").size() == 1) {
            EXPECT_EQ(Matching(log, "AT+CREG=0").size(), 1u);
        }
    }
}

TEST_F(ModemSessionTest, NewsOfTheRegistrationEndsThePauseBetweenQuestions)
{
    m_pollMs = 60000;
    auto phone = StartPhone("registration=home after 300 ms\n");
    ASSERT_TRUE(phone);
    auto session = Session(*phone, 60);
    const auto start = Clock::now();
    const ModemSession::Result opened = session->Open(nullptr);
    EXPECT_TRUE(opened.IsOk()) << opened.reason;
    // Far sooner than the next question a minute later.
    EXPECT_LT(Clock::now() - start, 30s);
    EXPECT_EQ(Matching(phone->CommandLog(), "AT+CREG=1").size(), 1u);
}

TEST_F(ModemSessionTest, CancelEndsTheRegistrationWait)
{
    m_pollMs = 60000;
    auto phone = StartPhone("registration=home after 100000 asks\n");
    ASSERT_TRUE(phone);
    auto session = Session(*phone, 120);
    auto opening = std::async(std::launch::async, [&] { return session->Open(nullptr); });
    ASSERT_TRUE(phone->WaitFor(
        [](const FakePhone& p) {
            const auto& log = p.CommandLog();
            return std::find(log.begin(), log.end(), "AT+CREG=1") != log.end();
        },
        10s));
    session->Cancel();
    ASSERT_EQ(opening.wait_for(10s), std::future_status::ready);
    const ModemSession::Result opened = opening.get();
    EXPECT_EQ(opened.kind, Kind::Cancelled);
    EXPECT_EQ(opened.reason, StringTable::text(40738));
    EXPECT_FALSE(session->IsOpen());
}

TEST_F(ModemSessionTest, ServiceCentreFromTheModemOrTheSettings)
{
    {
        auto phone = StartPhone("service-centre=none\n");
        ASSERT_TRUE(phone);
        const ModemSession::Result opened = Session(*phone)->Open(nullptr);
        EXPECT_EQ(opened.kind, Kind::FailedForGood);
        EXPECT_EQ(opened.reason, StringTable::text(40737));
    }
    {
        m_serviceCentre = "+393359609600";
        auto phone = StartPhone("service-centre=none\n");
        ASSERT_TRUE(phone);
        auto session = Session(*phone);
        ASSERT_TRUE(session->Open(nullptr).IsOk());
        EXPECT_EQ(session->ServiceCentre(), "+393359609600");
        EXPECT_TRUE(Matching(phone->CommandLog(), "AT+CSCA").empty());
    }
}

TEST_F(ModemSessionTest, RefusedPartsSayWhyAndWhetherToTryLater)
{
    struct Case
    {
        const char* what;
        std::string script;
        Kind kind;
        std::string reason;
        int errorCode;
        bool uncertain;
        bool openAfter;
    };
    const Case cases[] = {
        {"no network", "refuse part 1=331\n", Kind::FailedForNow,
         "Il messaggio non \xE8 partito: nessuna rete disponibile: si riprover\xE0 pi\xF9 tardi", 331, false,
         true},
        {"congestion", "refuse part 1=42\n", Kind::FailedForNow,
         "Il messaggio non \xE8 partito: la rete \xE8 congestionata o ha un problema temporaneo: si "
         "riprover\xE0 "
         "pi\xF9 tardi",
         42, false, true},
        {"bad PDU", "refuse part 1=304\n", Kind::FailedForGood,
         "Il messaggio non \xE8 partito: il messaggio preparato non \xE8 valido (parametro PDU non valido)",
         304, false, true},
        {"no answer after the part", "refuse part 1=silent\n", Kind::FailedForNow,
         "Il modem non ha risposto in tempo al comando AT+CMGS", -1, true, true},
        {"cable pulled during the part", "pull-cable=during-part 1\n", Kind::FailedForNow,
         "Il collegamento con il modem si \xE8 interrotto (cavo scollegato o modem spento?)", -1, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = StartPhone(c.script);
        ASSERT_TRUE(phone);
        auto session = Session(*phone);
        ASSERT_TRUE(session->Open(nullptr).IsOk());
        const ModemSession::Result sent = session->SendPart(PartFor("rifiutato"), 1000);
        EXPECT_EQ(sent.kind, c.kind);
        EXPECT_EQ(sent.reason, c.reason);
        EXPECT_EQ(sent.errorCode, c.errorCode);
        EXPECT_EQ(sent.uncertain, c.uncertain);
        EXPECT_EQ(sent.reference, -1);
        EXPECT_EQ(session->IsOpen(), c.openAfter);
    }
}

TEST_F(ModemSessionTest, AModemLeftAtThePromptIsWokenWithEsc)
{
    m_commandTimeoutMs = 500;
    auto phone = StartPhone("");
    ASSERT_TRUE(phone);
    {
        // An earlier run that died at the prompt.
        SerialPortSettings settings;
        settings.lockFolders = {m_locks.path()};
        SerialPort earlier(settings);
        ASSERT_EQ(earlier.Open(phone->Device(), 115200), 0);
        ASSERT_TRUE(earlier.SendCommand("AT+CMGS=23"));
        ASSERT_TRUE(phone->WaitFor([](const FakePhone& p) { return p.CommandsSeen() == 1; }, 10s));
    }
    auto session = Session(*phone);
    const ModemSession::Result opened = session->Open(nullptr);
    EXPECT_TRUE(opened.IsOk()) << opened.reason;
    EXPECT_EQ(phone->Cancels(), 1);
    EXPECT_TRUE(phone->Parts().empty());
    EXPECT_TRUE(session->SendPart(PartFor("dopo"), 10000).IsOk());
}

TEST_F(ModemSessionTest, ADeviceInUseIsNamedAndASilentOneSaysSo)
{
    auto phone = StartPhone("");
    ASSERT_TRUE(phone);
    auto first = Session(*phone);
    ASSERT_TRUE(first->Open(nullptr).IsOk());
    const ModemSession::Result second = Session(*phone)->Open(nullptr);
    EXPECT_EQ(second.kind, Kind::FailedForNow);
    EXPECT_EQ(second.reason, StringTable::filled(40722, {phone->Device()}));
    EXPECT_EQ(Session(*phone)->Probe().problem, second.reason);

    // A terminal with nobody answering.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ModemSettings settings;
    settings.device = ::ptsname(master);
    m_commandTimeoutMs = 200;
    m_pollMs = 50;
    ModemSession silent(settings, Tuning());
    const ModemSession::Result opened = silent.Open(nullptr);
    EXPECT_EQ(opened.kind, Kind::FailedForNow);
    EXPECT_EQ(opened.reason, StringTable::filled(40726, {settings.device}));
    ::close(master);
}

TEST_F(ModemSessionTest, ProbeTellsHowTheModemStandsAndSendsNothing)
{
    auto phone = StartPhone("manufacturer=Huawei\nmodel=E173\npin=1234\noperator=I TIM\nsignal=17,99\n");
    ASSERT_TRUE(phone);
    auto session = Session(*phone);
    const ModemSession::ProbeResult probe = session->Probe();
    EXPECT_EQ(probe.problem, "");
    EXPECT_EQ(probe.manufacturer, "Huawei");
    EXPECT_EQ(probe.model, "E173");
    EXPECT_EQ(probe.simState, "SIM PIN");
    EXPECT_EQ(probe.signal, 17);
    const std::vector<std::string> log = phone->CommandLog();
    EXPECT_TRUE(Matching(log, "AT+CPIN=").empty());
    EXPECT_TRUE(Matching(log, "AT+CMGS").empty());
    EXPECT_FALSE(session->IsOpen());

    // Once the SIM is open the network shows too; the line is free again after each probe.
    auto ready = StartPhone("operator=I TIM\nregistration=roaming\n");
    ASSERT_TRUE(ready);
    const ModemSession::ProbeResult registered = Session(*ready)->Probe();
    EXPECT_EQ(registered.simState, "READY");
    EXPECT_EQ(registered.registration, 5);
    EXPECT_EQ(registered.operatorName, "I TIM");
    EXPECT_EQ(registered.serviceCentre, "+393492000200");
    EXPECT_TRUE(Session(*ready)->Open(nullptr).IsOk());
}
