#include "delivery/kdeconnect/KdeConnectRoute.h"
#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "message/SmsRecord.h"

#include "Eventually.h"
#include "FakeKdeConnect.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace quillon {
namespace {

using test::PrivateBus;
using test::TempDir;

// The phone's name has an accent: the daemon gives UTF-8, the reasons are Windows-1252.
const std::string kPhoneName = "Telefono di Niccolò";
const std::string kNumber = "+393471234567";
const std::string kTextUtf8 = "Caffè già pronto: costa 2€, però è buono";

SmsRecord message(const std::string& utf8Text = kTextUtf8)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.header.clear();
    sms.signature.clear();
    sms.text = Cp1252::fromUtf8(utf8Text);
    return sms;
}

// A private bus with the fake daemon on it, and the route over a connection of its own.
class KdeConnectRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bus = std::make_unique<PrivateBus>();
        if (!m_bus->ok())
            GTEST_SKIP() << "no private bus: " << m_bus->error();
    }

    void startFake(FakeKdeConnect::SmsForm form = FakeKdeConnect::SmsForm::AddressList)
    {
        FakeKdeConnect::Options options;
        options.deviceName = kPhoneName;
        options.form = form;
        m_fake = std::make_unique<FakeKdeConnect>(m_bus->address(), options);
        ASSERT_TRUE(m_fake->ok());
    }

    std::unique_ptr<KdeConnectRoute> makeRoute()
    {
        auto route = std::make_unique<KdeConnectRoute>(m_dir.path(), m_bus->connect());
        route->BeginRun();
        return route;
    }

    static std::string phoneName() { return Cp1252::fromUtf8(kPhoneName); }

    TempDir m_dir;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeKdeConnect> m_fake; // declared after the bus: gone before it
};

class KdeConnectFormTest : public KdeConnectRouteTest,
                           public ::testing::WithParamInterface<FakeKdeConnect::SmsForm>
{
};

TEST_P(KdeConnectFormTest, MessageReachesThePhoneInTheFormItOffers)
{
    startFake(GetParam());
    auto route = makeRoute();
    const RouteOutcome outcome = route->Send(message(), {});
    ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
    // The phone says nothing of delivery: no references to match reports against.
    EXPECT_TRUE(outcome.references.empty());
    EXPECT_TRUE(route->TakeReports().empty());
    EXPECT_EQ(outcome.sentNote, "Consegnato al telefono");

    const auto received = m_fake->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].addresses, std::vector<std::string>{kNumber});
    EXPECT_EQ(received[0].text, kTextUtf8);
    if (GetParam() == FakeKdeConnect::SmsForm::AddressList) {
        EXPECT_EQ(received[0].signature, "avsavx");
        EXPECT_TRUE(received[0].addressStructs);
        EXPECT_EQ(received[0].attachments, 0);
        EXPECT_EQ(received[0].subId, -1);
    } else {
        EXPECT_EQ(received[0].signature, "ss");
    }
}

TEST_P(KdeConnectFormTest, HeaderAndSignatureGoInTheOneText)
{
    startFake(GetParam());
    auto route = makeRoute();
    SmsRecord sms = message("corpo");
    sms.header = "Da Anna: ";
    sms.signature = " -- Anna";
    ASSERT_TRUE(route->Send(sms, {}).IsSent());
    const auto received = m_fake->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "Da Anna: corpo -- Anna");
}

INSTANTIATE_TEST_SUITE_P(BothForms, KdeConnectFormTest,
                         ::testing::Values(FakeKdeConnect::SmsForm::TwoStrings,
                                           FakeKdeConnect::SmsForm::AddressList),
                         [](const auto& info) {
                             return info.param == FakeKdeConnect::SmsForm::TwoStrings ? "TwoStrings"
                                                                                      : "AddressList";
                         });

TEST_F(KdeConnectRouteTest, ChosenPhoneIsKeptInOptionsIni)
{
    startFake();
    auto route = makeRoute();
    const auto phones = route->Phones();
    ASSERT_EQ(phones.size(), 1u);
    EXPECT_EQ(phones[0].id, m_fake->options().deviceId);
    EXPECT_EQ(phones[0].name, phoneName());

    ASSERT_TRUE(route->SaveSettings(KdeConnectSettings{phones[0].id, phones[0].name}));
    const std::string ini = test::readAll(m_dir.file("options.ini"));
    EXPECT_NE(ini.find("[Telefono (KDE Connect)]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Device=" + phones[0].id), std::string::npos) << ini;

    auto again = makeRoute();
    EXPECT_EQ(again->Settings().deviceId, phones[0].id);
    EXPECT_EQ(again->Settings().deviceName, phoneName());
    EXPECT_TRUE(again->Send(message(), {}).IsSent());
}

TEST_F(KdeConnectRouteTest, ChosenPhoneTheDaemonNoLongerKnowsWaits)
{
    startFake();
    const KdeConnectSettings gone{"ffff000011112222", "Vecchio telefono"};
    ASSERT_TRUE(gone.Save(m_dir.file("options.ini"), KdeConnectRoute::kName));
    auto route = makeRoute();
    const RouteOutcome outcome = route->Send(message(), {});
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_EQ(outcome.reason, StringTable::text(40961));
    EXPECT_TRUE(m_fake->received().empty());
}

TEST_F(KdeConnectRouteTest, PhoneThatCannotSendLeavesTheMessageWaitingWithItsName)
{
    struct Case
    {
        const char* what;
        bool reachable;
        bool paired;
        int reason;
    };
    const Case cases[] = {
        {"unreachable", false, true, 40954},
        {"unpaired", true, false, 40955},
        {"unpaired and away", false, false, 40955},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFake();
        m_fake->setReachable(c.reachable);
        m_fake->setPaired(c.paired);
        // Both with the phone chosen and with none chosen (the first one known).
        for (bool chosen : {false, true}) {
            SCOPED_TRACE(chosen ? "chosen" : "first");
            KdeConnectSettings{chosen ? m_fake->options().deviceId : "", ""}.Save(m_dir.file("options.ini"),
                                                                                  KdeConnectRoute::kName);
            auto route = makeRoute();
            if (!chosen && !c.paired) {
                // No paired phone at all: nothing to name.
                EXPECT_EQ(route->Send(message(), {}).reason, StringTable::text(40953));
                continue;
            }
            const RouteOutcome outcome = route->Send(message(), {});
            EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
            EXPECT_EQ(outcome.reason, StringTable::filled(c.reason, {phoneName()}));
            EXPECT_NE(outcome.reason.find(phoneName()), std::string::npos);
            EXPECT_EQ(route->Check(), outcome.reason);
            EXPECT_TRUE(route->Phones().empty());
        }
        EXPECT_TRUE(m_fake->received().empty());
        m_fake.reset();
    }
}

TEST_F(KdeConnectRouteTest, DaemonLeavingMidRunLeavesTheRestWaitingAndSendsNothingTwice)
{
    startFake();
    auto route = makeRoute();
    ASSERT_TRUE(route->Send(message("uno"), {}).IsSent());
    m_fake->leaveBus();
    for (const char* text : {"due", "tre"}) {
        const RouteOutcome outcome = route->Send(message(text), {});
        EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
        EXPECT_EQ(outcome.reason, StringTable::text(40952));
    }
    route->EndRun();
    const auto received = m_fake->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "uno");
}

TEST_F(KdeConnectRouteTest, DaemonEndingBeforeItAnswersFailsThatMessageRatherThanRetryingIt)
{
    startFake();
    auto route = makeRoute();
    m_fake->leaveOnNextSend();
    const RouteOutcome first = route->Send(message("uno"), {});
    // The phone may have it: waiting, it would go again at the next run.
    EXPECT_EQ(first.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_EQ(first.reason, StringTable::filled(40958, {phoneName()}));
    const RouteOutcome second = route->Send(message("due"), {});
    EXPECT_EQ(second.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_EQ(m_fake->received().size(), 1u);
}

TEST_F(KdeConnectRouteTest, NoDaemonOnTheBus)
{
    auto route = makeRoute();
    const RouteOutcome outcome = route->Send(message(), {});
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_EQ(outcome.reason, StringTable::text(40952));
    EXPECT_EQ(route->Check(), StringTable::text(40952));
    EXPECT_TRUE(route->CheckDetails().empty());
    EXPECT_TRUE(route->Phones().empty());
}

TEST_F(KdeConnectRouteTest, CheckReportsThePhoneAndSendsNothing)
{
    startFake();
    auto route = makeRoute();
    EXPECT_EQ(route->Check(), "");
    EXPECT_EQ(route->CheckDetails(),
              Cp1252::fromUtf8("Telefono " + kPhoneName + ": raggiungibile, associato, modulo SMS presente"));

    m_fake->setReachable(false);
    EXPECT_EQ(route->Check(), StringTable::filled(40954, {phoneName()}));
    EXPECT_EQ(route->CheckDetails(), Cp1252::fromUtf8("Telefono " + kPhoneName +
                                                      ": non raggiungibile, associato, modulo SMS assente"));
    EXPECT_TRUE(m_fake->received().empty());
}

TEST_F(KdeConnectRouteTest, RouteSaysThePhoneGivesNoWordOnDelivery)
{
    auto route = makeRoute();
    EXPECT_EQ(route->Name(), "Telefono (KDE Connect)");
    EXPECT_FALSE(route->Capabilities().deliveryReports);
    EXPECT_NE(route->Comment().find(Cp1252::fromUtf8("non dice se il messaggio è stato consegnato")),
              std::string::npos);
    EXPECT_EQ(KdeConnectRoute::DeliveredToPhoneText(), "Consegnato al telefono");
}

TEST_F(KdeConnectRouteTest, StopEndsASendThePhoneHasNotAnsweredYet)
{
    startFake();
    auto route = makeRoute();
    m_fake->holdNextSend();
    auto sending = std::async(std::launch::async, [&] { return route->Send(message(), {}); });
    // The call is out once the phone has recorded it.
    test::eventually([&] { return !m_fake->received().empty(); });
    ASSERT_EQ(m_fake->received().size(), 1u);
    route->Cancel();
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    const RouteOutcome outcome = sending.get();
    // The phone may have it already: failed, not left to go again.
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_EQ(outcome.reason, StringTable::filled(40958, {phoneName()}));
    m_fake->releaseHeld();
}

TEST_F(KdeConnectRouteTest, StoppedRunSendsNothingMore)
{
    startFake();
    auto route = makeRoute();
    route->Cancel();
    const RouteOutcome outcome = route->Send(message(), {});
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_TRUE(m_fake->received().empty());
    route->BeginRun();
    EXPECT_TRUE(route->Send(message(), {}).IsSent());
}

} // namespace
} // namespace quillon
