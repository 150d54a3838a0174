#include "SmsQueueFixture.h"

namespace quillon::test {
namespace {

// Add inserts after the last record with the same or an earlier due time. The second 10:00 record
// therefore follows the first, and a due time of 0, meaning at once, goes ahead of all real times
// but behind an earlier 0.
TEST_F(SmsQueueTest, AddKeepsDueTimeOrderAndTheOrderOfAddingForEqualTimes)
{
    constexpr int32_t nine = 1600000000, ten = nine + 3600;
    SmsQueue q(dir.path());
    q.Add(makeSms("first 10:00", ten, SmsRecord::Disabled));
    q.Add(makeSms("09:00", nine, SmsRecord::Failed));
    q.Add(makeSms("third 10:00", ten, SmsRecord::Sending));
    EXPECT_EQ(names(q, List::Queue), (std::vector<std::string>{"09:00", "first 10:00", "third 10:00"}));

    q.Add(makeSms("at once", 0));
    q.Add(makeSms("at once too", 0));
    EXPECT_EQ(names(q, List::Queue),
              (std::vector<std::string>{"at once", "at once too", "09:00", "first 10:00", "third 10:00"}));
    // Whatever the state given, a queued copy waits.
    for (const SmsRecord& s : records(q, List::Queue))
        EXPECT_EQ(s.state, SmsRecord::Waiting) << s.recipient.nome;
}

// The time is replaced by the moment of sending when it is 0 or equal to the due time, and then
// the due time is replaced as well. Any other time was set on purpose, so both values stay:
// 1650000000 with due time 1600000000 is kept although now is 1700000000.
TEST_F(SmsQueueTest, MoveToArchiveSetsSentAndTheTimeRules)
{
    constexpr int32_t now = 1700000000;
    struct Case
    {
        int32_t time, dueTime;
        int32_t wantTime, wantDue;
    };
    const Case cases[] = {
        {1600000000, 1600000000, now, now},               // sent when due: the moment of sending
        {0, 0, now, now},                                 // as soon as possible
        {0, 1600000000, now, now},                        // time never set
        {1650000000, 1600000000, 1650000000, 1600000000}, // time set at the start of sending
        {1800000000, 0, 1800000000, 0},                   // the gateway delivers it later
    };
    SmsQueue q(dir.path());
    for (const Case& c : cases) {
        SmsRecord s = makeSms("x", c.dueTime);
        // makeSms makes both times equal, so the case's own time is put in afterwards.
        s.time = c.time;
        const Position qp = q.Add(s);
        const Position ap = q.MoveToArchive(qp, now);
        ASSERT_NE(ap, Position::None);
        EXPECT_EQ(q.Find(List::Queue, qp), nullptr);
        const SmsRecord* a = q.Find(List::Archive, ap);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->state, SmsRecord::Sent);
        EXPECT_EQ(a->time, c.wantTime) << c.time << "/" << c.dueTime;
        EXPECT_EQ(a->dueTime, c.wantDue) << c.time << "/" << c.dueTime;
        // The archive is in the order of sending, not of time: the fourth case keeps 1650000000
        // and still goes after three records stamped 1700000000.
        EXPECT_EQ(q.Positions(List::Archive).back(), ap); // appended at the end
        // The old position is gone for good.
        EXPECT_EQ(q.MoveToArchive(qp, now), Position::None);
        // A position that has left the queue matches nothing there, so a caller holding an old one
        // gets a refusal and cannot hit another record.
        EXPECT_FALSE(q.Remove(List::Queue, qp));
    }
    EXPECT_EQ(q.Count(List::Queue), 0u);
    EXPECT_EQ(q.Count(List::Archive), std::size(cases));
}

// The queue is sorted by due time, so if the first waiting record is not due, no later one is.
// Records in other states are skipped, and a record counts as due from its exact second: due at 50
// gives false at 49 and true at 50.
TEST_F(SmsQueueTest, FirstDueWaitingLooksAtTheFirstWaitingRecordOnly)
{
    SmsQueue q(dir.path());
    EXPECT_FALSE(q.FirstDueWaiting(100));
    const Position early = q.Add(makeSms("early", 10));
    q.Add(makeSms("late", 50));
    q.SetState(List::Queue, early, SmsRecord::Disabled);
    EXPECT_FALSE(q.FirstDueWaiting(49)); // the disabled one is due, the first waiting one is not
    EXPECT_TRUE(q.FirstDueWaiting(50));
    q.SetState(List::Queue, early, SmsRecord::Waiting);
    EXPECT_TRUE(q.FirstDueWaiting(10));
    // The state is changed from inside the walk. That leaves the order and the positions alone, so
    // the walk can go on.
    q.ForEach(List::Queue,
              [&](Position p, const SmsRecord&) { q.SetState(List::Queue, p, SmsRecord::Failed); });
    EXPECT_FALSE(q.FirstDueWaiting(1000));
}

// Why a message failed is kept for the run only: it goes when the record changes state or goes out
// again, and never reaches the files.
TEST_F(SmsQueueTest, AFailureReasonLastsUntilTheRecordChangesAndIsNotSaved)
{
    SmsQueue q(dir.path());
    q.Load();
    const SmsQueue::Position a = q.Add(makeSms("Anna", 0));
    const SmsQueue::Position b = q.Add(makeSms("Bruno", 0));
    ASSERT_TRUE(q.MarkFailed(a, "ERRORE: utente sconosciuto"));
    ASSERT_TRUE(q.MarkFailed(b, "Impossibile stabilire una connessione."));
    EXPECT_EQ(q.FailureReason(a), "ERRORE: utente sconosciuto");

    // Even a change back to Waiting drops the reason, and only for that record; the one for b
    // stays.
    ASSERT_TRUE(q.SetState(List::Queue, a, SmsRecord::Waiting));
    EXPECT_EQ(q.FailureReason(a), "");
    EXPECT_EQ(q.FailureReason(b), "Impossibile stabilire una connessione.");

    ASSERT_TRUE(q.Save());
    SmsQueue again(dir.path());
    again.Load();
    // The reloaded queue is asked for its own positions, since a and b were handed out by the
    // first one. Bruno's record was saved while Failed, so this shows that the state can reach the
    // file without the reason.
    for (SmsQueue::Position pos : again.Positions(List::Queue))
        EXPECT_EQ(again.FailureReason(pos), "");
}

} // namespace
} // namespace quillon::test
