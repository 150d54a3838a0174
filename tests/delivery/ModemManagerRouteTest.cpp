#include "delivery/mm/ModemManagerRoute.h"

#include "common/StringTable.h"
#include "delivery/NetworkDeliveryStatus.h"
#include "delivery/mm/ModemManagerSettings.h"
#include "message/SmsRecord.h"

#include "Eventually.h"
#include "ModemManagerSim.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace quillon {
namespace {

using test::TempDir;
using test::writeAll;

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

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The route over a fake ModemManager on a private bus.
class ModemManagerRouteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_bus.ok())
            GTEST_SKIP() << "no private bus: " << m_bus.error();
        m_sim = std::make_unique<ModemManagerSim>(m_bus.address());
        ASSERT_TRUE(m_sim->ok());
    }

    void options(const std::string& lines)
    {
        writeAll(m_data.file("options.ini"), "[ModemManager]\n" + lines);
    }

    ModemManagerRoute& route()
    {
        if (!m_route)
            m_route = std::make_unique<ModemManagerRoute>(m_data.path(), m_bus.connect());
        return *m_route;
    }

    RouteOutcome sendOne(const SmsRecord& sms)
    {
        route().BeginRun();
        RouteOutcome outcome = route().Send(sms, SendSettings{});
        route().EndRun();
        return outcome;
    }

    test::PrivateBus m_bus;
    TempDir m_data;
    std::unique_ptr<ModemManagerSim> m_sim;
    std::unique_ptr<ModemManagerRoute> m_route;
};

TEST_F(ModemManagerRouteTest, HandsTheWholeMessageToTheModem)
{
    m_sim->addModem();
    options("ValidityDays=2\nDeliveryReports=1\n");
    SmsRecord sms = message("Caff\xE8 alle 8, costa 2 \x80 ");
    sms.header = "Da Anna: ";
    sms.signature = "-- ciao";
    route().BeginRun();
    const RouteOutcome outcome = route().Send(sms, SendSettings{});

    ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
    const auto sent = m_sim->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(outcome.references, std::vector<std::string>{std::to_string(sent[0].reference)});
    EXPECT_EQ(sent[0].number, "+393471234567");
    EXPECT_EQ(sent[0].text, "Da Anna: Caff\xC3\xA8 alle 8, costa 2 \xE2\x82\xAC -- ciao");
    EXPECT_TRUE(sent[0].hasValidity);
    EXPECT_EQ(sent[0].validityType, 1u); // relative
    EXPECT_EQ(sent[0].validityMinutes, 2u * 24 * 60);
    EXPECT_TRUE(sent[0].deliveryReportRequest);
    // A report is still to come: the message stays until the run ends.
    EXPECT_TRUE(m_sim->deleted().empty());
    route().EndRun();
    EXPECT_EQ(m_sim->deleted(), std::vector<std::string>{sent[0].path});
}

TEST_F(ModemManagerRouteTest, WithoutReportsTheMessageGoesOnceSent)
{
    m_sim->addModem();
    options("DeliveryReports=0\n");
    route().BeginRun();
    const RouteOutcome outcome = route().Send(message("uno"), SendSettings{});
    ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
    const auto sent = m_sim->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].deliveryReportRequest);
    EXPECT_EQ(sent[0].validityMinutes, 4u * 24 * 60); // the default
    EXPECT_EQ(m_sim->deleted(), std::vector<std::string>{sent[0].path});
    route().EndRun();
    EXPECT_EQ(m_sim->deleted().size(), 1u);
}

TEST_F(ModemManagerRouteTest, SendsThroughTheModemChosenInTheOptions)
{
    ModemManagerSim::ModemSpec first;
    first.equipmentIdentifier = "111111111111111";
    ModemManagerSim::ModemSpec second;
    second.equipmentIdentifier = "222222222222222";
    const std::string firstPath = m_sim->addModem(first);
    const std::string secondPath = m_sim->addModem(second);

    struct Case
    {
        const char* option;
        std::string expectedModem; // empty: none, the message waits
    };
    const Case cases[] = {
        {"", firstPath}, {"Modem=222222222222222\n", secondPath}, {"Modem=333333333333333\n", ""}};
    size_t sentBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        options(c.option);
        const RouteOutcome outcome = sendOne(message("scelta"));
        const auto sent = m_sim->sent();
        if (c.expectedModem.empty()) {
            EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
            EXPECT_NE(outcome.reason.find("333333333333333"), std::string::npos) << outcome.reason;
            EXPECT_EQ(sent.size(), sentBefore);
            continue;
        }
        ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
        ASSERT_EQ(sent.size(), sentBefore + 1);
        EXPECT_EQ(sent.back().modemPath, c.expectedModem);
        sentBefore = sent.size();
    }
}

TEST_F(ModemManagerRouteTest, SettingsKeepTheirKeysInOptions)
{
    ModemManagerSettings s;
    s.modem = "356938035643809";
    s.validityDays = 7;
    s.deliveryReports = true;
    s.sendTimeoutSeconds = 90;
    ASSERT_TRUE(s.Save(m_data.file("options.ini"), ModemManagerRoute::kName));
    const std::string text = test::readAll(m_data.file("options.ini"));
    EXPECT_NE(text.find("[ModemManager]"), std::string::npos);
    EXPECT_NE(text.find("Modem=356938035643809"), std::string::npos);
    EXPECT_EQ(ModemManagerSettings::Load(m_data.file("options.ini"), ModemManagerRoute::kName), s);

    options("ValidityDays=99\nSendTimeout=1\nDeliveryReports=x\n");
    const ModemManagerSettings clamped =
        ModemManagerSettings::Load(m_data.file("options.ini"), ModemManagerRoute::kName);
    EXPECT_EQ(clamped.validityDays, ModemManagerSettings::kLongestValidityDays);
    EXPECT_EQ(clamped.sendTimeoutSeconds, 5);
    EXPECT_TRUE(clamped.modem.empty());
}

TEST_F(ModemManagerRouteTest, AModemNotReadyKeepsTheMessageWaiting)
{
    const std::string modem = m_sim->addModem();
    // MMModemState: failed, locked, disabled, disabling, enabling, enabled (no network), searching.
    for (const int state : {-1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(state);
        m_sim->setModemState(modem, state);
        const RouteOutcome outcome = sendOne(message("attesa"));
        EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
        EXPECT_FALSE(outcome.reason.empty());
    }
    EXPECT_TRUE(m_sim->messages().empty());
    EXPECT_EQ(m_sim->sendCalls(), 0);
    m_sim->setModemState(modem, 11); // connected: registered too
    EXPECT_TRUE(sendOne(message("ora")).IsSent());
}

TEST_F(ModemManagerRouteTest, ARefusedSendFailsWithModemManagersReason)
{
    m_sim->addModem();
    m_sim->refuseSends(1, "org.freedesktop.ModemManager1.Error.MessageError.NetworkTimeout",
                       "Network timeout");
    route().BeginRun();
    const RouteOutcome refused = route().Send(message("rifiutato"), SendSettings{});
    EXPECT_EQ(refused.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_NE(refused.reason.find("Network timeout"), std::string::npos) << refused.reason;
    EXPECT_EQ(refused.reason, StringTable::filled(40910, {"Network timeout"}));
    // The refused message does not stay on the SIM.
    ASSERT_EQ(m_sim->messages().size(), 1u);
    EXPECT_EQ(m_sim->deleted(), std::vector<std::string>{m_sim->messages()[0].path});

    EXPECT_TRUE(route().Send(message("poi"), SendSettings{}).IsSent());
    route().EndRun();
    EXPECT_EQ(m_sim->sent().size(), 1u);
}

TEST_F(ModemManagerRouteTest, AnUnansweredSendIsNeverTriedAgain)
{
    m_sim->addModem();
    options("SendTimeout=5\n");
    m_sim->holdSends(true);
    route().BeginRun();
    // No answer in time: it may have gone out, so it fails rather than waits.
    const RouteOutcome late = route().Send(message("muto"), SendSettings{});
    EXPECT_EQ(late.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_EQ(late.reason, StringTable::text(40911));

    // Stopped while ModemManager is still at it: the wait ends soon, and the message fails too.
    auto pending =
        std::async(std::launch::async, [this] { return route().Send(message("fermato"), SendSettings{}); });
    ASSERT_TRUE(test::eventually([this] { return m_sim->sendCalls() == 2; }, std::chrono::seconds(5)));
    route().Cancel();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    const RouteOutcome stopped = pending.get();
    EXPECT_EQ(stopped.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_EQ(stopped.reason, StringTable::text(40912));
    route().EndRun();
    EXPECT_EQ(m_sim->sendCalls(), 2);
}

TEST_F(ModemManagerRouteTest, TheServiceLeavingMidRunKeepsTheRestWaiting)
{
    m_sim->addModem();
    m_sim->leaveAfterSends(1);
    route().BeginRun();
    std::vector<RouteOutcome> outcomes;
    for (const char* text : {"uno", "due", "tre"})
        outcomes.push_back(route().Send(message(text), SendSettings{}));
    route().EndRun();

    EXPECT_TRUE(outcomes[0].IsSent()) << outcomes[0].reason;
    for (size_t i = 1; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].kind, RouteOutcome::Kind::FailedForNow);
        EXPECT_EQ(outcomes[i].reason, StringTable::text(40901));
    }
    EXPECT_EQ(m_sim->sendCalls(), 1);
    ASSERT_EQ(m_sim->sent().size(), 1u);
    EXPECT_EQ(m_sim->sent()[0].text, "uno");
}

TEST_F(ModemManagerRouteTest, NoModemManagerOrNoModemIsNotNow)
{
    // No modem yet.
    RouteOutcome outcome = sendOne(message("nessuno"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_EQ(outcome.reason, StringTable::text(40902));
    EXPECT_EQ(route().Check(), StringTable::text(40902));

    m_sim.reset(); // ModemManager gone from the bus
    outcome = sendOne(message("nessuno"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_EQ(outcome.reason, StringTable::text(40901));
    EXPECT_EQ(route().Check(), StringTable::text(40901));
    EXPECT_TRUE(route().CheckDetails().empty());
}

TEST_F(ModemManagerRouteTest, AStoppedRunSendsNothing)
{
    m_sim->addModem();
    route().BeginRun();
    route().Cancel();
    const RouteOutcome outcome = route().Send(message("fermo"), SendSettings{});
    route().EndRun();
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_TRUE(m_sim->messages().empty());
}

TEST_F(ModemManagerRouteTest, DeliveryStatesReachTheReports)
{
    m_sim->addModem();
    options("DeliveryReports=1\n");
    route().BeginRun();
    std::vector<std::string> references;
    for (const char* text : {"consegnato", "in attesa", "mai"}) {
        const RouteOutcome outcome = route().Send(message(text), SendSettings{});
        ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
        ASSERT_EQ(outcome.references.size(), 1u);
        references.push_back(outcome.references[0]);
    }
    EXPECT_TRUE(route().TakeReports().empty());
    const auto sent = m_sim->sent();
    ASSERT_EQ(sent.size(), 3u);

    m_sim->setDeliveryState(sent[0].path, 0x00, "2027-01-03T08:00:00+01:00"); // delivered
    m_sim->setDeliveryState(sent[1].path, 0x20);                              // the centre keeps trying
    std::vector<DeliveryReport> reports = route().TakeReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].reference, references[0]);
    EXPECT_EQ(reports[0].state, DeliveryReport::State::Delivered);
    EXPECT_EQ(reports[0].time, 1798959600); // 07:00 UTC
    EXPECT_EQ(reports[1].time, 0);          // none given
    EXPECT_EQ(reports[1].reference, references[1]);
    EXPECT_EQ(reports[1].state, DeliveryReport::State::Pending);
    // Only the final one goes; a state already told is not told again.
    EXPECT_EQ(m_sim->deleted(), std::vector<std::string>{sent[0].path});
    EXPECT_TRUE(route().TakeReports().empty());

    m_sim->setDeliveryState(sent[1].path, 0x41); // given up
    reports = route().TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reference, references[1]);
    EXPECT_EQ(reports[0].state, DeliveryReport::State::Failed);
    EXPECT_EQ(reports[0].reason, NetworkDeliveryStatus::ReasonOf(0x41));
    EXPECT_TRUE(contains(m_sim->deleted(), sent[1].path));
    EXPECT_FALSE(contains(m_sim->deleted(), sent[2].path));

    // The run's end removes what never reported.
    route().EndRun();
    EXPECT_TRUE(route().TakeReports().empty());
    EXPECT_EQ(m_sim->deleted().size(), 3u);
    EXPECT_TRUE(contains(m_sim->deleted(), sent[2].path));
}

TEST_F(ModemManagerRouteTest, CheckTellsTheModemWithoutSending)
{
    ModemManagerSim::ModemSpec spec;
    spec.manufacturer = "Telit";
    spec.model = "LE910";
    spec.equipmentIdentifier = "356938035643809";
    spec.signalQuality = 62;
    const std::string modem = m_sim->addModem(spec);

    EXPECT_EQ(route().Check(), "");
    EXPECT_EQ(route().CheckDetails(),
              StringTable::filled(40916, {"Telit", "LE910", "356938035643809", StringTable::text(40929),
                                          StringTable::filled(40917, {"62"})}));

    m_sim->setModemState(modem, 7); // searching
    EXPECT_EQ(route().Check(), StringTable::filled(40905, {StringTable::text(40928)}));
    EXPECT_NE(route().CheckDetails().find(StringTable::text(40928)), std::string::npos);
    EXPECT_TRUE(m_sim->messages().empty());
}

} // namespace
} // namespace quillon
