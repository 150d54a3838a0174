#include "TempDir.h"

#include "queue/PendingOrder.h"
#include "queue/SmsQueue.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillon;
using quillon::test::TempDir;
using List = SmsQueue::List;
using Position = SmsQueue::Position;

namespace {

bool isWaiting(const SmsRecord& sms)
{
    return sms.state == SmsRecord::Waiting;
}

} // namespace

// The index must name the same record as a walk in the pending order, whatever happened to the queue:
// records queued between others, switched, sent, failed, archived, removed, and the queue reloaded.
TEST(WaitingIndex, NamesTheSameRecordAsAWalkInThePendingOrder)
{
    TempDir dir;
    SmsQueue q(dir.path());
    q.Load();
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const uint8_t states[] = {SmsRecord::Disabled, SmsRecord::Waiting, SmsRecord::Failed};

    for (int step = 0; step < 3000; ++step) {
        const std::vector<Position> queued = q.Positions(List::Queue);
        const int action = queued.empty() ? 0 : pick(8);
        if (action <= 2) {
            SmsRecord sms;
            sms.recipient.nome = "r" + std::to_string(step);
            sms.dueTime = 100 + pick(5) * 10; // few distinct times: many ties, many inserts in the middle
            sms.time = pick(3) == 0 ? 0 : sms.dueTime;
            q.Add(sms);
        } else {
            const Position pos = queued[static_cast<size_t>(pick(static_cast<int>(queued.size())))];
            switch (action) {
            case 3:
                q.SetState(List::Queue, pos, states[pick(3)]);
                break;
            case 4: {
                SmsRecord out;
                q.BeginSending(
                    pos, [&](SmsRecord& s) { s.time = s.time == 0 ? 500 : s.time; }, out);
                break;
            }
            case 5:
                q.MoveToArchive(pos, 900);
                break;
            case 6:
                q.Remove(List::Queue, pos);
                break;
            default:
                q.Update(List::Queue, pos, [&](SmsRecord& s) { s.time = pick(2) ? 0 : 120; });
                break;
            }
        }
        if (step % 500 == 499) {
            ASSERT_TRUE(q.Save());
            q.Load(); // sending records come back disabled
        }
        ASSERT_EQ(q.FirstWaiting(), PendingOrder::First(q, isWaiting)) << "after step " << step;
    }
}
