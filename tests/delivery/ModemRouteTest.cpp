#include "delivery/modem/ModemRoute.h"
#include "common/Cp1252.h"
#include "delivery/modem/PinPrompt.h"
#include "message/SmsRecord.h"
#include "platform/SerialPort.h"
#include "settings/Credentials.h"

#include "FakePhone.h"
#include "PhoneTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>

namespace quillon {
namespace {

using test::TempDir;
using test::writeAll;

// The user at the PIN dialog: answers in turn, and counts the questions.
class ScriptedPin : public PinPrompt
{
public:
    std::deque<std::optional<Answer>> answers;
    std::vector<bool> refusedBefore;
    std::optional<Answer> Ask(const std::string&, bool refused, const std::function<bool()>&) override
    {
        refusedBefore.push_back(refused);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

SmsRecord message(const std::string& text)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.header.clear();
    sms.signature.clear();
    sms.text = text;
    return sms;
}

// The route over a fake modem on a pseudo-terminal of this process.
class ModemRouteTest : public ::testing::Test
{
protected:
    void start(const std::string& script, const std::string& settings = "")
    {
        FakePhone phone;
        std::string error;
        ASSERT_TRUE(phone.LoadScript(script, error)) << error;
        m_terminal = std::make_unique<PhoneTerminal>(std::move(phone));
        ASSERT_TRUE(m_terminal->Open(error)) << error;
        m_terminal->Start();
        writeAll(m_data.file("options.ini"), "[Modem GSM]\nDevice=" + m_terminal->Device() +
                                                 "\nSpeed=115200\nRegistrationWait=5\n" + settings);
        m_route = std::make_unique<ModemRoute>(m_data.path());
        m_route->SetPinPrompt(&m_pin);
    }

    RouteOutcome sendOne(const SmsRecord& sms)
    {
        m_route->BeginRun();
        RouteOutcome outcome = m_route->Send(sms, SendSettings{});
        m_route->EndRun();
        return outcome;
    }

    std::vector<std::string> commands(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : m_terminal->CommandLog())
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    TempDir m_data;
    ScriptedPin m_pin;
    std::unique_ptr<PhoneTerminal> m_terminal;
    std::unique_ptr<ModemRoute> m_route;
};

TEST_F(ModemRouteTest, ALongTextWithAccentsAndTheEuroArrivesWholeAsOneConcatenatedMessage)
{
    start("");
    std::string text;
    while (text.size() < 400)
        text += "Caff\xE8 a 2\x80, perch\xE9 no? ";
    text.resize(400);
    const RouteOutcome outcome = sendOne(message(text));
    ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
    ASSERT_TRUE(m_terminal->WaitForMessages(1, std::chrono::seconds(5)));
    const auto messages = m_terminal->Messages();
    ASSERT_EQ(messages.size(), 1u);
    const ReceivedMessage& m = messages[0];
    EXPECT_TRUE(m.complete);
    EXPECT_EQ(m.number, "+393471234567");
    EXPECT_EQ(m.alphabet, ReceivedPart::Alphabet::Gsm7);
    EXPECT_EQ(m.text, Cp1252::toUtf8(text));
    EXPECT_EQ(m.partCount, static_cast<int>(outcome.references.size()));
    EXPECT_GE(m.partCount, 3); // "€" costs two septets
    EXPECT_EQ(m.validityMinutes, 4 * 24 * 60);
    EXPECT_FALSE(m.statusReport);

    // The next long message takes the next reference.
    const RouteOutcome second = sendOne(message(text));
    ASSERT_TRUE(second.IsSent());
    ASSERT_TRUE(m_terminal->WaitForMessages(2, std::chrono::seconds(5)));
    EXPECT_EQ(m_terminal->Messages()[1].concatReference, (m.concatReference + 1) % 256);
}

TEST_F(ModemRouteTest, ACharacterOutsideTheGsmAlphabetSendsTheWholeMessageInUcs2)
{
    start("");
    const std::string text = "Cos\xEC \xE2 la vita"; // "â" has no GSM form
    ASSERT_TRUE(sendOne(message(text)).IsSent());
    ASSERT_TRUE(m_terminal->WaitForMessages(1, std::chrono::seconds(5)));
    EXPECT_EQ(m_terminal->Messages()[0].alphabet, ReceivedPart::Alphabet::Ucs2);
    EXPECT_EQ(m_terminal->Messages()[0].text, Cp1252::toUtf8(text));
}

TEST_F(ModemRouteTest, ThePinIsAskedOnceAndRemembered)
{
    start("pin=1234\n");
    m_pin.answers.push_back(PinPrompt::Answer{"1234", true});
    ASSERT_TRUE(sendOne(message("uno")).IsSent());
    ASSERT_TRUE(sendOne(message("due")).IsSent());
    EXPECT_EQ(m_pin.refusedBefore, std::vector<bool>{false}) << "asked once";
    std::string login, pin;
    ASSERT_TRUE(Credentials(m_data.path()).LoadCredentials(ModemRoute::kName, login, pin));
    EXPECT_EQ(pin, "1234");
    EXPECT_EQ(test::readAll(m_data.file("passwd.ini")).find("1234"), std::string::npos) << "sealed";
}

TEST_F(ModemRouteTest, ARefusedStoredPinIsNeverSentAgainByItself)
{
    start("pin=1234\n");
    ASSERT_TRUE(Credentials(m_data.path()).SaveCredentials(ModemRoute::kName, "SIM", "9999"));
    m_pin.answers.push_back(PinPrompt::Answer{"1234", false});
    ASSERT_TRUE(sendOne(message("uno")).IsSent());
    EXPECT_EQ(m_pin.refusedBefore, std::vector<bool>{true}) << "the user is told the PIN was refused";
    EXPECT_EQ(commands("AT+CPIN=\"9999\"").size(), 1u);
    std::string login, pin;
    EXPECT_FALSE(Credentials(m_data.path()).LoadCredentials(ModemRoute::kName, login, pin)) << "forgotten";

    // No stored PIN now, and a user who declines: the message waits, nothing is guessed.
    m_pin.answers.push_back(std::nullopt);
    start("pin=1234\n");
    const RouteOutcome declined = sendOne(message("due"));
    EXPECT_EQ(declined.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_TRUE(commands("AT+CPIN=").empty());
}

TEST_F(ModemRouteTest, ARegistrationThatComesLateIsAwaitedOneThatNeverComesWaits)
{
    start("registration=home after 3 asks\n");
    EXPECT_TRUE(sendOne(message("eccomi")).IsSent());
    start("registration=none\n", "RegistrationWait=1\n");
    const RouteOutcome outcome = sendOne(message("niente rete"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_FALSE(outcome.reason.empty());
}

TEST_F(ModemRouteTest, NetworkTroubleWaitsAnUnknownErrorFailsWithItsReason)
{
    start("refuse part 1=331\nrefuse part 2=500\n");
    const RouteOutcome noNetwork = sendOne(message("uno"));
    EXPECT_EQ(noNetwork.kind, RouteOutcome::Kind::FailedForNow) << noNetwork.reason;
    const RouteOutcome unknown = sendOne(message("due"));
    EXPECT_EQ(unknown.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_FALSE(unknown.reason.empty());
    EXPECT_EQ(unknown.reason.find("CMS"), std::string::npos) << "in words, not a code: " << unknown.reason;
}

// The line closes as the modem takes the first message: that one may have gone, so it fails (and is
// never sent again by itself); the next one waits with the reason.
TEST_F(ModemRouteTest, ACablePulledMidRunLeavesTheRestWaitingWithAReason)
{
    start("pull-cable=during-part 1\n");
    m_route->BeginRun();
    const RouteOutcome first = m_route->Send(message("uno"), SendSettings{});
    ASSERT_TRUE(m_terminal->WaitForCablePulled(std::chrono::seconds(5)));
    const RouteOutcome next = m_route->Send(message("due"), SendSettings{});
    m_route->EndRun();
    EXPECT_EQ(first.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_NE(first.reason.find("potrebbe"), std::string::npos) << first.reason;
    EXPECT_EQ(next.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_FALSE(next.reason.empty());
    EXPECT_EQ(m_terminal->Messages().size(), 1u);
}

TEST_F(ModemRouteTest, DeliveryReportsComeBackByReference)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "kept on the SIM" : "passed on at once");
        ModemSession::Tuning tuning;
        tuning.storeReports = stored;
        start("report part 1=delivered\nreport part 2=failed\n", "DeliveryReports=1\n");
        m_route = std::make_unique<ModemRoute>(m_data.path(), tuning);
        m_route->BeginRun();
        const RouteOutcome first = m_route->Send(message("uno"), SendSettings{});
        const RouteOutcome second = m_route->Send(message("due"), SendSettings{});
        ASSERT_TRUE(first.IsSent() && second.IsSent());
        ASSERT_TRUE(m_terminal->WaitFor([](const FakePhone& p) { return p.Reports().size() >= 2; },
                                        std::chrono::seconds(5)));
        // The reports reach the route with the next exchange at the latest: one more message fetches them.
        ASSERT_TRUE(m_route->Send(message("tre"), SendSettings{}).IsSent());
        m_route->EndRun();
        std::vector<DeliveryReport> reports = m_route->TakeReports();
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports[0].reference, first.references[0]);
        EXPECT_EQ(reports[0].state, DeliveryReport::State::Delivered);
        EXPECT_EQ(reports[1].reference, second.references[0]);
        EXPECT_EQ(reports[1].state, DeliveryReport::State::Failed);
        EXPECT_FALSE(reports[1].reason.empty());
        ASSERT_TRUE(m_terminal->WaitForMessages(3, std::chrono::seconds(5)));
        EXPECT_TRUE(m_terminal->Messages()[0].statusReport);
    }
}

TEST_F(ModemRouteTest, APortHeldByAnotherProgramIsNamedAndTheMessageWaits)
{
    start("");
    SerialPort other;
    ASSERT_EQ(other.Open(m_terminal->Device(), 115200), 0);
    const RouteOutcome outcome = sendOne(message("uno"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_NE(outcome.reason.find("in uso"), std::string::npos) << outcome.reason;
}

TEST_F(ModemRouteTest, StopAtThePromptCancelsThePartAndTheMessageWaits)
{
    start("send-delay=0\nreply-delay=0\n");
    // A prompt that never comes would hang: the fake answers at once, so stop while the run opens.
    m_route->BeginRun();
    m_route->Cancel();
    const RouteOutcome outcome = m_route->Send(message("uno"), SendSettings{});
    m_route->EndRun();
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_TRUE(m_terminal->Messages().empty());
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

TEST_F(ModemRouteTest, AModemThatModemManagerOwnsIsLeftToItAndThePageSaysSo)
{
    start("");
    std::vector<std::string> asked;
    m_route->SetManagedCheck([&](const std::string& device) {
        asked.push_back(device);
        return true;
    });
    const RouteOutcome outcome = sendOne(message("uno"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_NE(outcome.reason.find("ModemManager"), std::string::npos) << outcome.reason;
    EXPECT_NE(m_route->Check().find("ModemManager"), std::string::npos);
    EXPECT_EQ(asked, (std::vector<std::string>{m_terminal->Device(), m_terminal->Device()}));
    EXPECT_TRUE(m_terminal->CommandLog().empty()) << "not a word on its line";
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

TEST_F(ModemRouteTest, AReportThatCameBetweenRunsIsReadAtTheNextOne)
{
    start("report part 1=delivered after 200 ms\n", "DeliveryReports=1\n");
    const RouteOutcome first = sendOne(message("uno"));
    ASSERT_TRUE(first.IsSent());
    EXPECT_TRUE(m_route->TakeReports().empty());
    ASSERT_TRUE(m_terminal->WaitFor([](const FakePhone& p) { return !p.Reports().empty(); },
                                    std::chrono::seconds(5)));
    ASSERT_TRUE(sendOne(message("due")).IsSent());
    const std::vector<DeliveryReport> reports = m_route->TakeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].reference, first.references[0]) << "the kept one comes first, at the opening";
    EXPECT_EQ(reports[0].state, DeliveryReport::State::Delivered);
    EXPECT_FALSE(commands("AT+CMGD=").empty()) << "taken off the SIM";
}

} // namespace
} // namespace quillon
