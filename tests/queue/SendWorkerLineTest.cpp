#include "SendWorkerFixture.h"

#include "queue/ConnectionControl.h"

#include "FakeNetworkManager.h"
#include "PrivateBus.h"

namespace quillon::test {
namespace {

class SendWorkerLineTest : public SendWorkerTest
{
protected:
    void SetUp() override
    {
        SendWorkerTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_bus.ok())
            GTEST_SKIP() << "no private D-Bus: " << m_bus.error();
    }

    // NetworkManager with a modem: only a dial-up line counts as a connection.
    ConnectionControl& startLine(bool activated)
    {
        m_nm.reset();
        m_control.reset();
        m_nm.emplace(m_bus.address());
        EXPECT_TRUE(m_nm->ok());
        const std::string modem = m_nm->addDevice(test::FakeNetworkManager::kModem);
        if (activated)
            m_line = m_nm->addActiveConnection("gsm", test::FakeNetworkManager::kActivated, {modem});
        ConnectionControl::Settings s;
        s.webSiteHost = "127.0.0.1";
        s.webSitePort = 1;
        s.routeTable = "/nonexistent";
        m_control.emplace(m_bus.connect(), s);
        m_control->LoadConnectionLibraries();
        EXPECT_TRUE(m_control->dialUpAvailable());
        m_worker->SetConnectionControl(*m_control);
        return *m_control;
    }

    void TearDown() override
    {
        SendWorkerTest::TearDown();
        m_control.reset();
        m_nm.reset();
    }

    test::PrivateBus m_bus;
    std::optional<test::FakeNetworkManager> m_nm;
    std::optional<ConnectionControl> m_control;
    std::string m_line;
};

TEST_F(SendWorkerLineTest, SendJustConnectedWithoutLineStartsOnlyWhenForced)
{
    m_options.sendJustConnected = true;
    m_options.useTimer = true;
    const ConnectionControl& control = startLine(false);
    ASSERT_FALSE(control.IsConnected());
    queueNow("4000001");

    // The periodic check, the schedule (a record already due starts at once) and the timer: nothing.
    EXPECT_FALSE(m_worker->StartSending(false));
    m_worker->ArmSchedule(kStart);
    m_worker->OnScheduleTimer();
    EXPECT_FALSE(m_worker->IsSending());
    EXPECT_TRUE(m_sim.messages().empty());
    EXPECT_EQ(m_observer.count("disable send"), 0);

    // "&Invia ora!" does.
    run(true);
    EXPECT_EQ(m_sim.messages().size(), 1u);

    // Once the line is up the periodic check sends too.
    startLine(true);
    queueNow("4000002");
    run(false);
    EXPECT_EQ(m_sim.messages().size(), 2u);
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
}

TEST_F(SendWorkerLineTest, AutoDisconnectHangsUpWhenTheNextRecordIsFurtherThanTheTimeout)
{
    m_options.autoDisconnect = true;
    m_options.timeout = 600;
    struct Case
    {
        const char* name;
        std::optional<int32_t> nextIn; // seconds from now; none: nothing left to send
        bool hangUp;
    };
    const Case cases[] = {
        {"next in 5 minutes", 300, false},
        {"next in 15 minutes", 900, true},
        {"next exactly at the timeout", 600, false},
        {"nothing left", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue.RemoveIf(List::Queue, [](Position, const SmsRecord&) { return true; });
        startLine(true);
        queueNow("5000001");
        if (c.nextIn)
            queueAt("5000002", kStart + *c.nextIn);
        run();
        EXPECT_EQ(m_nm->deactivated(),
                  c.hangUp ? std::vector<std::string>{m_line} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace quillon::test
