#include "SendWorkerFixture.h"

#include "queue/SendScheduler.h"

#include <limits>

namespace quillon::test {
namespace {

TEST(SendSchedulerTest, DelayIsWholeSecondsInMilliseconds)
{
    constexpr int32_t kStart = 1700000000;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart + 600, kStart), 600000);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart + 1, kStart), 1000);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart, kStart), std::nullopt);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart - 1, kStart), std::nullopt);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kMax, kMin), int64_t{4294967295} * 1000);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kMin, kMax), std::nullopt);
}

// A record due in 10 minutes: the run stops at it and arms 600000 ms; when the timer fires it is sent
// and no timer remains.
TEST_F(SendWorkerTest, ScheduleArmsForTheNextRecordAndSendsItWhenItFires)
{
    m_options.useTimer = true;
    queueNow("8000001");
    queueAt("8000002", kStart + 600);

    run(false);
    EXPECT_EQ(sentNumbers(), std::vector<std::string>{"+393478000001"});
    EXPECT_EQ(m_observer.starting("timer"), (std::vector<std::string>{"timer off", "timer 600000"}));
    EXPECT_TRUE(m_worker->ScheduleArmed());

    // A timer that fires a second early waits for the rest.
    m_now = kStart + 599;
    m_observer.clear();
    m_worker->OnScheduleTimer();
    EXPECT_EQ(m_observer.events(), std::vector<std::string>{"timer 1000"});
    EXPECT_FALSE(m_worker->IsSending());

    m_now = kStart + 600;
    m_worker->OnScheduleTimer();
    EXPECT_TRUE(m_worker->IsSending());
    m_worker->Wait();
    expectFilesMatchLists();
    EXPECT_EQ(sentNumbers(), (std::vector<std::string>{"+393478000001", "+393478000002"}));
    EXPECT_FALSE(m_worker->ScheduleArmed());
    EXPECT_EQ(m_observer.starting("timer").back(), "timer off");
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
}

// Waits past the longest timer period (about 24.8 days) are armed at that period and re-armed.
TEST_F(SendWorkerTest, ScheduleBeyondTheLongestTimerPeriodIsRearmed)
{
    m_options.useTimer = true;
    const int32_t due = kStart + 30 * 86400;
    queueAt("8100001", due);
    m_worker->ArmSchedule(due);
    EXPECT_EQ(m_observer.events(), std::vector<std::string>{"timer 2147483647"});

    m_now = kStart + 2147483; // the longest period has gone by
    m_observer.clear();
    m_worker->OnScheduleTimer();
    EXPECT_EQ(m_observer.events(),
              std::vector<std::string>{"timer " + std::to_string((30 * 86400 - 2147483) * 1000LL)});
    EXPECT_FALSE(m_worker->IsSending());
    EXPECT_TRUE(m_sim.messages().empty());

    m_now = due;
    m_worker->OnScheduleTimer();
    m_worker->Wait();
    EXPECT_EQ(sentNumbers(), std::vector<std::string>{"+393478100001"});
    EXPECT_FALSE(m_worker->ScheduleArmed());
    expectFilesMatchLists();

    // Without "UseTimer" nothing is armed.
    m_options.useTimer = false;
    m_observer.clear();
    m_worker->ArmSchedule(due + 600);
    EXPECT_TRUE(m_observer.events().empty());
}

} // namespace
} // namespace quillon::test
