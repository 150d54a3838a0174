#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include "queue/SendJournal.h"
#include "queue/SmsQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;
using List = SmsQueue::List;
using Position = SmsQueue::Position;
using Kind = SendJournal::Kind;

namespace {

SmsRecord message(const std::string& name)
{
    SmsRecord s;
    s.recipient.nome = name;
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = "1234567";
    s.text = "Ciao " + name;
    s.time = 1000;
    s.dueTime = 1000;
    return s;
}

std::vector<std::string> names(const SmsQueue& q, List list)
{
    std::vector<std::string> out;
    q.ForEach(list, [&](Position, const SmsRecord& s) { out.push_back(s.recipient.nome); });
    return out;
}

std::vector<uint8_t> states(const SmsQueue& q)
{
    std::vector<uint8_t> out;
    q.ForEach(List::Queue, [&](Position, const SmsRecord& s) { out.push_back(s.state); });
    return out;
}

// For the callback through which BeginSending lets its caller edit the record before the copy in
// out is made.
const auto noChange = [](SmsRecord&) {};

class SendJournalTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    std::string journalPath() const { return path(SendJournal::kFileName); }

    // A store with four saved messages, Anna to Dario, in that order.
    std::unique_ptr<SmsQueue> savedStore()
    {
        auto q = std::make_unique<SmsQueue>(dir.path());
        q->Load();
        for (const char* name : {"Anna", "Bruno", "Carla", "Dario"})
            positions.push_back(q->Add(message(name)));
        // EXPECT, because the ASSERT macros return void and cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(q->Save());
        return q;
    }

    // What the next start finds (the first store was "killed": it never saved again).
    std::unique_ptr<SmsQueue> restarted()
    {
        // Load folds a leftover journal into the files, so calling this changes the disk as well
        // as reading it.
        auto q = std::make_unique<SmsQueue>(dir.path());
        q->Load();
        return q;
    }

    TempDir dir;
    // Filled by savedStore() in adding order, so positions[0] is Anna and positions[3] is Dario. A
    // position keeps naming its record when others leave the queue or a save shifts its place in
    // the file.
    std::vector<Position> positions;
};

} // namespace

TEST_F(SendJournalTest, StepsCutAtAnyByteKeepTheWholeStepsBeforeTheCut)
{
    const std::string steps[] = {SendJournal::Frame(Kind::Sending, 3, {}),
                                 SendJournal::Frame(Kind::Sent, 3, std::string(300, 'x')),
                                 SendJournal::Frame(Kind::Failed, 7, {})};
    const std::string all = steps[0] + steps[1] + steps[2];
    // Tries each length from an empty file to the full one. A cut one byte before the end of the
    // first step gives 0 whole steps, a cut exactly at its end gives 1, and it stays 1 until the
    // second step is complete.
    for (size_t cut = 0; cut <= all.size(); ++cut) {
        writeAll(journalPath(), all.substr(0, cut));
        const size_t whole = cut >= all.size()                          ? 3
                             : cut >= steps[0].size() + steps[1].size() ? 2
                             : cut >= steps[0].size()                   ? 1
                                                                        : 0;
        ASSERT_EQ(SendJournal::Read(journalPath()).size(), whole) << "cut at " << cut;
    }
    // A damaged byte inside a step ends the reading there.
    std::string damaged = all;
    // The second step carries 300 payload bytes, so offset 20 falls inside it, and flipping one
    // bit is sure to change the byte. The third step is intact but must not be returned, hence a
    // size of 1.
    damaged[steps[0].size() + 20] ^= 0x40;
    writeAll(journalPath(), damaged);
    const auto read = SendJournal::Read(journalPath());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].kind, Kind::Sending);
    EXPECT_EQ(read[0].ordinal, 3u);
}

TEST_F(SendJournalTest, EveryStepOfARunIsOnDiskBeforeTheNextAndAKillLosesNothing)
{
    auto q = savedStore();
    const std::string savedQueue = readAll(path(SmsQueue::kQueueFile));
    SmsRecord out;
    // Anna accepted, Bruno refused, Carla's request on the wire when the program dies.
    ASSERT_EQ(q->BeginSending(positions[0], noChange, out), SmsQueue::SendStep::Ready);
    ASSERT_NE(q->ArchiveSent(positions[0], 2000), Position::None);
    ASSERT_EQ(q->BeginSending(positions[1], noChange, out), SmsQueue::SendStep::Ready);
    ASSERT_TRUE(q->MarkFailed(positions[1]));
    ASSERT_EQ(q->BeginSending(
                  positions[2], [](SmsRecord& s) { s.login = "mario"; }, out),
              SmsQueue::SendStep::Ready);
    EXPECT_EQ(out.login, "mario");
    EXPECT_EQ(out.state, SmsRecord::Sending);
    // The files themselves were not rewritten per message.
    EXPECT_EQ(readAll(path(SmsQueue::kQueueFile)), savedQueue);
    // Two steps for Anna, two for Bruno and one for Carla, whose outcome was never recorded.
    EXPECT_EQ(SendJournal::Read(journalPath()).size(), 5u);

    auto next = restarted();
    EXPECT_EQ(names(*next, List::Queue), (std::vector<std::string>{"Bruno", "Carla", "Dario"}));
    // Carla's open Sending step comes back as Disabled rather than Waiting, so a new run passes
    // over her instead of perhaps delivering the message twice.
    EXPECT_EQ(states(*next),
              (std::vector<uint8_t>{SmsRecord::Failed, SmsRecord::Disabled, SmsRecord::Waiting}));
    EXPECT_EQ(names(*next, List::Archive), std::vector<std::string>{"Anna"});
    const std::vector<Position> left = next->Positions(List::Queue);
    EXPECT_FALSE(next->Interrupted(left[0]));
    EXPECT_TRUE(next->Interrupted(left[1])); // Carla may have been delivered
    EXPECT_FALSE(next->Interrupted(left[2]));
    // The journal is folded into the files at once, so a second start finds the same.
    EXPECT_FALSE(std::filesystem::exists(journalPath()));
    EXPECT_FALSE(next->IsDirty(List::Queue));
    EXPECT_FALSE(next->IsDirty(List::Archive));
    // A later start finds the same, mark included, until the user switches the record.
    auto third = restarted();
    EXPECT_EQ(names(*third, List::Queue), (std::vector<std::string>{"Bruno", "Carla", "Dario"}));
    EXPECT_EQ(names(*third, List::Archive), std::vector<std::string>{"Anna"});
    // A new message gives the save something to write, which checks that the mark outlives a
    // rewrite of the queue file.
    third->Add(message("Elena"));
    ASSERT_TRUE(third->Save());
    auto fourth = restarted();
    EXPECT_TRUE(fourth->Interrupted(fourth->Positions(List::Queue)[1]));
    EXPECT_EQ(states(*fourth)[1], SmsRecord::Disabled);

    ASSERT_TRUE(fourth->SetState(List::Queue, fourth->Positions(List::Queue)[1], SmsRecord::Waiting));
    EXPECT_FALSE(fourth->Interrupted(fourth->Positions(List::Queue)[1]));
    ASSERT_TRUE(fourth->Save());
    EXPECT_EQ(states(*restarted())[1], SmsRecord::Waiting);
}

TEST_F(SendJournalTest, StepsAfterASaveDuringTheRunNameTheNewFile)
{
    auto q = savedStore();
    SmsRecord out;
    ASSERT_EQ(q->BeginSending(positions[0], noChange, out), SmsQueue::SendStep::Ready);
    ASSERT_NE(q->ArchiveSent(positions[0], 2000), Position::None);
    // The user queues a message during the run: the save folds the journal and shifts every place.
    q->Add(message("Elena"));
    ASSERT_TRUE(q->Save());
    EXPECT_FALSE(std::filesystem::exists(journalPath()));
    // Carla was third in the old file and is second in the new one, after Bruno. A step still
    // naming the third place would archive Dario at the next start.
    ASSERT_EQ(q->BeginSending(positions[2], noChange, out), SmsQueue::SendStep::Ready);
    ASSERT_NE(q->ArchiveSent(positions[2], 2001), Position::None);

    auto next = restarted();
    EXPECT_EQ(names(*next, List::Queue), (std::vector<std::string>{"Bruno", "Dario", "Elena"}));
    EXPECT_EQ(names(*next, List::Archive), (std::vector<std::string>{"Anna", "Carla"}));
}

TEST_F(SendJournalTest, ACommittedSaveCutBetweenItsRenamesIsFinishedAtTheNextStart)
{
    auto q = savedStore();
    SmsRecord out;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(q->BeginSending(positions[i], noChange, out), SmsQueue::SendStep::Ready);
        ASSERT_NE(q->ArchiveSent(positions[i], 2000), Position::None);
    }
    // The archive cannot take its place: the queue file does, the archive stays behind.
    std::filesystem::remove(path(SmsQueue::kArchiveFile));
    std::filesystem::create_directory(path(SmsQueue::kArchiveFile));
    {
        ScriptedMessageBox none; // the store only reports
        const SaveReport saved = q->Save();
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.Failed(), std::vector<int>{SaveReport::kArchiveSaveFailedText});
    }
    std::filesystem::remove(path(SmsQueue::kArchiveFile));

    auto next = restarted();
    EXPECT_EQ(names(*next, List::Queue), (std::vector<std::string>{"Carla", "Dario"}));
    EXPECT_EQ(names(*next, List::Archive), (std::vector<std::string>{"Anna", "Bruno"}));
    EXPECT_FALSE(std::filesystem::exists(journalPath()));
}

TEST_F(SendJournalTest, NewFilesWithoutACommitAreDroppedAndTheStepsReplayed)
{
    auto q = savedStore();
    SmsRecord out;
    ASSERT_EQ(q->BeginSending(positions[1], noChange, out), SmsQueue::SendStep::Ready);
    ASSERT_NE(q->ArchiveSent(positions[1], 2000), Position::None);
    // A save cut short while writing its new files, before the commit.
    writeAll(path(std::string(SmsQueue::kQueueFile) + ".new"), "half a fi");
    // Taking these files as they stand would lose the waiting messages and Bruno's archived one;
    // the old files plus the journal still give both.
    writeAll(path(std::string(SmsQueue::kArchiveFile) + ".new"), "");

    auto next = restarted();
    EXPECT_EQ(names(*next, List::Queue), (std::vector<std::string>{"Anna", "Carla", "Dario"}));
    EXPECT_EQ(names(*next, List::Archive), std::vector<std::string>{"Bruno"});
    EXPECT_FALSE(std::filesystem::exists(path(std::string(SmsQueue::kQueueFile) + ".new")));
    EXPECT_FALSE(std::filesystem::exists(path(std::string(SmsQueue::kArchiveFile) + ".new")));
}

TEST_F(SendJournalTest, ARecordNotYetInTheFileIsSavedBeforeItGoesOut)
{
    SmsQueue q(dir.path());
    q.Load();
    const Position pos = q.Add(message("Anna")); // queued, not saved yet
    SmsRecord out;
    // Anna has no place in a saved file that a journal step could name, so BeginSending must write
    // the files first.
    ASSERT_EQ(q.BeginSending(pos, noChange, out), SmsQueue::SendStep::Ready);

    auto next = restarted();
    ASSERT_EQ(names(*next, List::Queue), std::vector<std::string>{"Anna"});
    // No outcome followed Ready, so she comes back switched off and marked, as an interrupted
    // record does.
    EXPECT_EQ(states(*next), std::vector<uint8_t>{SmsRecord::Disabled});
    EXPECT_TRUE(next->Interrupted(next->Positions(List::Queue)[0]));
}

TEST_F(SendJournalTest, ADiskThatTakesNothingFailsTheRecordInsteadOfSendingIt)
{
    // The test does not create this folder, so nothing can be written there.
    SmsQueue q(dir.path() + "/gone");
    const Position pos = q.Add(message("Anna"));
    SmsRecord out;
    EXPECT_EQ(q.BeginSending(pos, noChange, out), SmsQueue::SendStep::NotDurable);
    EXPECT_EQ(states(q), std::vector<uint8_t>{SmsRecord::Failed});
    // The failure has already moved the record out of Waiting, so the second try is refused for
    // its state, not for the disk.
    EXPECT_EQ(q.BeginSending(pos, noChange, out), SmsQueue::SendStep::NotWaiting);
}
