#include "SendWorkerFixture.h"

#include "delivery/RouteOutcome.h"

#include "TestRoute.h"

#include <chrono>

namespace quillon::test {
namespace {

// Each message leaves through the route its record names, whichever route is the current one: a
// route that needs no login gets none, and the gateway still signs with its stored one.
TEST_F(SendWorkerTest, EachMessageGoesThroughTheRouteItNames)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    m_queue.Add(message("4000001", 0, m_now));
    SmsRecord viaPhone = message("4000002", 0, m_now);
    viaPhone.provider = "prova"; // names are matched ignoring case, as INI sections are
    m_queue.Add(viaPhone);
    m_queue.Add(message("4000003", 0, m_now));

    run();

    EXPECT_EQ(sentNumbers(), (std::vector<std::string>{"+393474000001", "+393474000003"}));
    const std::vector<SmsRecord> received = phone.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipient.numero, "4000002");
    EXPECT_EQ(received[0].login, "");
    EXPECT_EQ(phone.Runs(), 1);
    EXPECT_EQ(phone.EndedRuns(), 1);
    EXPECT_EQ(list(List::Archive).size(), 3u);
    EXPECT_TRUE(list(List::Queue).empty());
}

// A message naming a route this program does not have fails with a reason that names it; the run
// goes on with the next one.
TEST_F(SendWorkerTest, AMessageWhoseRouteIsGoneFailsNamingIt)
{
    SmsRecord orphan = message("4100001", 0, m_now);
    orphan.provider = "AltroGateway";
    const Position gone = m_queue.Add(orphan);
    queueNow("4100002");

    run();

    EXPECT_EQ(sentNumbers(), std::vector<std::string>{"+393474100002"});
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"4100001", SmsRecord::Failed}}));
    const std::string reason = m_queue.FailureReason(gone);
    EXPECT_EQ(reason, "Il canale di invio \"AltroGateway\" non esiste pi\xF9");
    EXPECT_EQ(m_observer.starting("tray").back(), "tray failed");
}

// A route not ready (a rate limit, with a time to try again): the message waits again with the reason,
// the run stops before the next one, and resumes by itself at that time, even without "UseTimer".
TEST_F(SendWorkerTest, ARouteNotReadyPausesTheRunUntilItsRetryTime)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Script({RouteOutcome::NotNow("Limite di invio raggiunto", kStart + 60)});
    SmsRecord first = message("4300001", 0, m_now);
    first.provider = "Prova";
    SmsRecord second = first;
    second.recipient.numero = "4300002";
    const Position held = m_queue.Add(first);
    m_queue.Add(second);

    run();
    ASSERT_EQ(phone.Received().size(), 1u);
    EXPECT_EQ(list(List::Queue),
              (std::vector<Pair>{{"4300001", SmsRecord::Waiting}, {"4300002", SmsRecord::Waiting}}));
    EXPECT_EQ(m_queue.FailureReason(held), "Limite di invio raggiunto");
    EXPECT_EQ(m_observer.count("not ready Limite di invio raggiunto until " + std::to_string(kStart + 60)),
              1);
    EXPECT_EQ(m_observer.starting("timer").back(), "timer 60000");
    EXPECT_EQ(m_observer.count("record " + RecordingObserver::id(held) + " 3"), 0) << "not shown as failed";
    EXPECT_TRUE(m_sound.calls().empty()) << "nothing was sent or failed";
    EXPECT_EQ(m_observer.starting("tray").back(), "tray idle");

    m_now = kStart + 60;
    m_worker->OnScheduleTimer();
    ASSERT_TRUE(m_worker->IsSending());
    m_worker->Wait();
    expectFilesMatchLists();
    EXPECT_EQ(phone.Received().size(), 3u);
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
    EXPECT_EQ(list(List::Archive).size(), 2u);
}

// Not ready without a time to try again: the run ends, the message waits for the user's next "Invia ora".
TEST_F(SendWorkerTest, ARouteNotReadyWithoutRetryTimeEndsTheRun)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Script({RouteOutcome::NotNow("Nessuna rete")});
    SmsRecord sms = message("4400001", 0, m_now);
    sms.provider = "Prova";
    const Position held = m_queue.Add(sms);

    run();
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"4400001", SmsRecord::Waiting}}));
    EXPECT_EQ(m_queue.FailureReason(held), "Nessuna rete");
    EXPECT_EQ(m_observer.count("not ready Nessuna rete"), 1);
    EXPECT_FALSE(m_worker->ScheduleArmed());

    run();
    EXPECT_EQ(phone.Received().size(), 2u);
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
}

// "Stop!" while a route holds a message: the send ends within a second, that message fails, the next one
// is left waiting.
TEST_F(SendWorkerTest, StopEndsASendInProgressWithinASecond)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Hold(true);
    SmsRecord first = message("4500001", 0, m_now);
    first.provider = "Prova";
    SmsRecord second = first;
    second.recipient.numero = "4500002";
    m_queue.Add(first);
    m_queue.Add(second);

    ASSERT_TRUE(m_worker->StartSending(true));
    ASSERT_TRUE(phone.WaitForSendInProgress(std::chrono::seconds(10)));
    const auto start = std::chrono::steady_clock::now();
    m_worker->Stop();
    m_worker->Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(phone.Received().size(), 1u);
    EXPECT_EQ(list(List::Queue),
              (std::vector<Pair>{{"4500001", SmsRecord::Failed}, {"4500002", SmsRecord::Waiting}}));
}

} // namespace
} // namespace quillon::test
