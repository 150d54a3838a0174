#include "Eventually.h"
#include "ScriptedMessageBox.h"
#include "SmsQueueFixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quillon::test {
namespace {

// The user-interface thread and the send worker change the lists and save at the same time.
TEST_F(SmsQueueTest, AddsMovesAndSavesFromSeveralThreadsStayConsistent)
{
    ScriptedMessageBox none;
    SmsQueue q(dir.path());
    q.Load();
    constexpr int kPerThread = 1500;
    std::atomic<bool> addersDone{false};
    auto adder = [&](int seed) {
        for (int i = 0; i < kPerThread; ++i) {
            q.Add(makeSms(std::to_string(seed) + "-" + std::to_string(i), (i * 7919 + seed) % 500));
            if (i % 100 == 0)
                q.Save();
        }
    };
    std::atomic<int> moved{0};
    auto worker = [&] {
        while (!addersDone || q.FirstDueWaiting(1000)) {
            Position first = Position::None;
            {
                SmsQueue::Guard lock(q);
                q.ForEach(List::Queue, [&](Position p, const SmsRecord& s) {
                    if (first == Position::None && s.state == SmsRecord::Waiting)
                        first = p;
                });
                if (first != Position::None)
                    q.SetState(List::Queue, first, SmsRecord::Sending);
            }
            if (first != Position::None && q.MoveToArchive(first, 2000) != Position::None &&
                ++moved % 250 == 0)
                q.Save();
        }
    };
    std::thread a(adder, 1), b(adder, 2), w(worker);
    a.join();
    b.join();
    addersDone = true;
    w.join();
    ASSERT_TRUE(q.Save());

    EXPECT_EQ(q.Count(List::Queue), 0u);
    EXPECT_EQ(q.Count(List::Archive), 2u * kPerThread);
    EXPECT_EQ(moved, 2 * kPerThread);
    std::set<std::string> seen;
    for (const SmsRecord& s : records(q, List::Archive))
        seen.insert(s.recipient.nome);
    EXPECT_EQ(seen.size(), 2u * kPerThread);
    EXPECT_EQ(readAll(queuePath()), q.FileBytes(List::Queue));
    EXPECT_EQ(readAll(archivePath()), q.FileBytes(List::Archive));
}

long currentThreadId()
{
#ifdef __linux__
    return static_cast<long>(syscall(SYS_gettid));
#else
    return 1;
#endif
}

// A thread blocked on a lock sleeps in the kernel; elsewhere its having started is the best sign.
bool threadIsWaiting(long id)
{
    if (id == 0)
        return false;
#ifdef __linux__
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
#else
    return true;
#endif
}

TEST_F(SmsQueueTest, AddsFromTwoThreadsKeepTheQueueSortedAndAGuardHoldsTheOtherThreadBack)
{
    SmsQueue q(dir.path());
    q.Load();
    constexpr int kPerThread = 2000;
    auto adder = [&](int seed) {
        for (int i = 0; i < kPerThread; ++i)
            q.Add(makeSms(std::to_string(seed), (i * 104729 + seed * 31) % 1000));
    };
    std::thread a(adder, 1), b(adder, 2);
    a.join();
    b.join();
    const std::vector<SmsRecord> all = records(q, List::Queue);
    ASSERT_EQ(all.size(), 2u * kPerThread);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_LE(all[i - 1].dueTime, all[i].dueTime) << i;

    std::thread late;
    std::atomic<long> lateThreadId{0};
    std::atomic<bool> lateAdded{false};
    {
        SmsQueue::Guard walk(q);
        late = std::thread([&] {
            lateThreadId = currentThreadId();
            q.Add(makeSms("late", 0));
            lateAdded = true;
        });
        // The other thread has to be waiting before its absence says anything.
        ASSERT_TRUE(test::eventually([&] { return lateAdded || threadIsWaiting(lateThreadId); }));
        EXPECT_FALSE(lateAdded);
        EXPECT_EQ(q.Count(List::Queue), 2u * kPerThread);
    }
    late.join();
    EXPECT_TRUE(lateAdded);
    EXPECT_EQ(q.Count(List::Queue), 2u * kPerThread + 1);
}

} // namespace
} // namespace quillon::test
