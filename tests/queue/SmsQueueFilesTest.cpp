#include "ScriptedMessageBox.h"
#include "SmsQueueFixture.h"
#include "StoreReportLines.h"

#include "common/MachineId.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace quillon::test {
namespace {

ino_t inodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(SmsQueueTest, FirstRunLoadsEmptyListsSilentlyAndTheFirstSaveCreatesBothFilesOwnerOnly)
{
    ScriptedMessageBox boxes; // no box expected
    SmsQueue q(dir.path());
    EXPECT_TRUE(q.Load().Empty());
    EXPECT_EQ(q.Count(List::Queue), 0u);
    EXPECT_EQ(q.Count(List::Archive), 0u);
    EXPECT_FALSE(q.FirstDueWaiting(0));

    ASSERT_TRUE(q.Save());
    for (const std::string& path : {queuePath(), archivePath()}) {
        EXPECT_EQ(readAll(path), std::string("\0\0", 2)) << path;
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(SmsQueueTest, BothFilesRoundTripEveryField)
{
    SmsRecord full = makeSms("Anna", 1000000000);
    full.recipient.cognome = "Rossi";
    full.recipient.descrizione = "ufficio";
    full.recipient.email = "anna@example.org";
    full.recipient.ordine = 2;
    full.sender.numero = "7654321";
    full.header = "[%d/%n]";
    full.signature = "Mario \xe8 qui";
    full.provider = "Marrowby";
    full.flash = true;
    full.breakOnSpace = false;
    full.login = "mario";
    full.password = "segreta";
    full.time = 999999000;

    {
        SmsQueue q(dir.path());
        q.Load();
        const Position a = q.Add(full);
        q.Add(makeSms("Bruno", 1000000500));
        q.Add(makeSms("Carla", 1000000600));
        const Position sent = q.MoveToArchive(a, 1000000100);
        ASSERT_NE(sent, Position::None);
        q.Add(makeSms("Dario", 1000000700));
        ASSERT_TRUE(q.Save());
    }

    ScriptedMessageBox boxes;
    SmsQueue back(dir.path());
    EXPECT_TRUE(back.Load().Empty());
    EXPECT_EQ(names(back, List::Queue), (std::vector<std::string>{"Bruno", "Carla", "Dario"}));
    ASSERT_EQ(back.Count(List::Archive), 1u);
    EXPECT_FALSE(back.IsDirty(List::Queue));
    EXPECT_FALSE(back.IsDirty(List::Archive));

    SmsRecord expected = full;
    expected.state = SmsRecord::Sent; // its time differs from its due time: both kept
    const SmsRecord got = records(back, List::Archive)[0];
    EXPECT_EQ(recordBytes(got), recordBytes(expected));
    EXPECT_EQ(got.login, "mario");
    EXPECT_EQ(got.time, 999999000);
    EXPECT_TRUE(got.flash);
    EXPECT_EQ(got.recipient.cognome, "Rossi");

    // What was read is written back unchanged.
    EXPECT_EQ(back.FileBytes(List::Queue), readAll(queuePath()));
    EXPECT_EQ(back.FileBytes(List::Archive), readAll(archivePath()));
}

TEST_F(SmsQueueTest, ListCountUsesThe32BitEscapeFrom65535Records)
{
    struct Case
    {
        uint32_t count;
        std::string head;
    };
    const Case cases[] = {
        {65534, std::string("\xFE\xFF", 2)},
        {65535, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
        {70000, std::string("\xFF\xFF\x70\x11\x01\x00", 6)},
    };
    SmsRecord sms = makeSms("X", 5);
    const size_t recordSize = recordBytes(sms).size();
    for (const Case& c : cases) {
        SmsQueue q(dir.path());
        for (uint32_t i = 0; i < c.count; ++i)
            q.Add(sms);
        const std::string bytes = q.FileBytes(List::Queue);
        EXPECT_EQ(bytes.size(), c.head.size() + c.count * recordSize) << c.count;
        EXPECT_EQ(bytes.substr(0, c.head.size()), c.head) << c.count;
    }

    // Through the file and back.
    {
        SmsQueue q(dir.path());
        q.Load();
        for (uint32_t i = 0; i < 70000; ++i)
            q.Add(sms);
        ASSERT_TRUE(q.Save());
        EXPECT_EQ(readAll(queuePath()).substr(0, 6), cases[2].head);
    }
    ScriptedMessageBox none;
    SmsQueue back(dir.path());
    EXPECT_TRUE(back.Load().Empty());
    EXPECT_EQ(back.Count(List::Queue), 70000u);
    EXPECT_FALSE(back.IsDirty(List::Queue));
}

TEST_F(SmsQueueTest, LoadDisablesRecordsFoundSendingAndRepairsArchiveRecordsNotSent)
{
    writeAll(queuePath(),
             fileOf({makeSms("disabled", 1, SmsRecord::Disabled), makeSms("waiting", 2, SmsRecord::Waiting),
                     makeSms("failed", 3, SmsRecord::Failed), makeSms("sending", 4, SmsRecord::Sending)}));
    writeAll(archivePath(), fileOf({makeSms("a", 1, SmsRecord::Sent), makeSms("b", 2, SmsRecord::Waiting),
                                    makeSms("c", 3, SmsRecord::Sent), makeSms("d", 4, SmsRecord::Failed),
                                    makeSms("e", 5, SmsRecord::Sending)}));
    {
        SmsQueue q(dir.path());
        // One for each of b, d and e.
        EXPECT_EQ(linesOf(q.Load()), (std::vector<std::string>{"not sent", "not sent", "not sent"}));
        std::vector<int> states;
        for (const SmsRecord& s : records(q, List::Queue))
            states.push_back(s.state);
        EXPECT_EQ(states, (std::vector<int>{SmsRecord::Disabled, SmsRecord::Waiting, SmsRecord::Failed,
                                            SmsRecord::Disabled}));
        for (const SmsRecord& s : records(q, List::Archive))
            EXPECT_EQ(s.state, SmsRecord::Sent);
        EXPECT_EQ(names(q, List::Archive), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        EXPECT_TRUE(q.IsDirty(List::Queue));
        EXPECT_TRUE(q.IsDirty(List::Archive));
        ASSERT_TRUE(q.Save());
    }
    ScriptedMessageBox none;
    SmsQueue again(dir.path());
    EXPECT_TRUE(again.Load().Empty()); // repaired on disk: nothing to tell the second time
    EXPECT_EQ(again.Count(List::Archive), 5u);
}

TEST_F(SmsQueueTest, ASaveThatFailsReportsTheFileKeepsTheListsAndIsTriedAgain)
{
    SmsQueue q(dir.path());
    q.Load();
    q.Add(makeSms("Anna", 10));
    q.MoveToArchive(q.Add(makeSms("Bruno", 5)), 100);
    std::filesystem::create_directory(queuePath()); // nothing can be written there
    {
        ScriptedMessageBox none; // the store only reports
        const SaveReport saved = q.Save();
        EXPECT_FALSE(saved);
        EXPECT_EQ(linesOf(saved),
                  std::vector<std::string>{"failed: Impossibile salvare i messaggi in attesa"});
        EXPECT_EQ(saved.Failed(), std::vector<int>{SaveReport::kQueueSaveFailedText});
    }
    EXPECT_EQ(q.Count(List::Queue), 1u);
    EXPECT_TRUE(q.IsDirty(List::Queue));
    EXPECT_FALSE(q.IsDirty(List::Archive)); // the archive went out
    EXPECT_EQ(readAll(archivePath()), q.FileBytes(List::Archive));

    std::filesystem::remove(queuePath());
    {
        const SaveReport saved = q.Save(); // nothing changed since, but the queue is still due
        EXPECT_TRUE(saved);
        EXPECT_TRUE(linesOf(saved).empty());
    }
    EXPECT_EQ(readAll(queuePath()), q.FileBytes(List::Queue));

    // A data folder that is gone: both files fail, the queue first.
    q.Add(makeSms("Carla", 20));
    q.MoveToArchive(q.Add(makeSms("Dario", 1)), 100);
    std::filesystem::remove_all(dir.path());
    {
        const SaveReport saved = q.Save();
        EXPECT_FALSE(saved);
        EXPECT_EQ(linesOf(saved),
                  (std::vector<std::string>{"failed: Impossibile salvare i messaggi in attesa",
                                            "failed: Impossibile salvare i messaggi già inviati"}));
    }
    EXPECT_EQ(names(q, List::Queue), (std::vector<std::string>{"Anna", "Carla"}));
    EXPECT_EQ(names(q, List::Archive), (std::vector<std::string>{"Bruno", "Dario"}));
}

TEST_F(SmsQueueTest, TheGatewayPasswordIsKeptSealedNeverInTheClear)
{
    SmsRecord s = makeSms("Anna", 10);
    s.login = "mario.rossi";
    s.password = "Segreta!42";
    SmsQueue q(dir.path());
    q.Load();
    const Position qp = q.Add(s);
    q.Add(s);
    q.MoveToArchive(qp, 100);
    ASSERT_TRUE(q.Save());
    for (const std::string& path : {queuePath(), archivePath()}) {
        const std::string bytes = readAll(path);
        EXPECT_EQ(bytes.find("Segreta!42"), std::string::npos) << path;
        EXPECT_NE(bytes.find("mario.rossi"), std::string::npos) << path;
    }
    // It comes back after a restart, so a scheduled message still goes out.
    EXPECT_EQ(records(q, List::Queue)[0].password, "Segreta!42");
    {
        SmsQueue back(dir.path());
        back.Load();
        EXPECT_EQ(records(back, List::Queue)[0].password, "Segreta!42");
    }
    // Files taken to another machine give no password rather than a wrong one.
    MachineId::setOverride(0x12345678u);
    {
        SmsQueue elsewhere(dir.path());
        elsewhere.Load();
        EXPECT_EQ(records(elsewhere, List::Queue)[0].password, "");
    }
    MachineId::setOverride(std::nullopt);

    // A file written with a password in the clear (an older version did) is sealed at the next Save.
    TempDir old;
    writeAll(old.file("sentSMS.dat"), fileOf({s}));
    writeAll(old.file("codaSMS.dat"), fileOf({}));
    SmsQueue fromOld(old.path());
    // A waiting record in the archive.
    EXPECT_EQ(linesOf(fromOld.Load()), std::vector<std::string>{"not sent"});
    EXPECT_TRUE(fromOld.IsDirty(List::Archive));
    ASSERT_TRUE(fromOld.Save());
    EXPECT_EQ(readAll(old.file("sentSMS.dat")).find("Segreta!42"), std::string::npos);
    SmsQueue reread(old.path());
    reread.Load();
    EXPECT_EQ(records(reread, List::Archive)[0].password, "Segreta!42");
}

TEST_F(SmsQueueTest, SaveWritesOnlyTheFilesWhoseListChanged)
{
    SmsQueue q(dir.path());
    q.Load();
    const Position p = q.Add(makeSms("Anna", 10));
    q.MoveToArchive(q.Add(makeSms("Bruno", 5)), 100);
    ASSERT_TRUE(q.Save());
    ino_t queueNode = inodeOf(queuePath()), archiveNode = inodeOf(archivePath());

    ASSERT_TRUE(q.Save()); // nothing changed: nothing written
    EXPECT_EQ(inodeOf(queuePath()), queueNode);
    EXPECT_EQ(inodeOf(archivePath()), archiveNode);

    // Every kind of change to the queue rewrites the queue only.
    const std::vector<std::pair<const char*, std::function<void()>>> queueChanges = {
        {"Add", [&] { q.Add(makeSms("Carla", 20)); }},
        {"SetState", [&] { q.SetState(List::Queue, p, SmsRecord::Disabled); }},
        {"Update", [&] { q.Update(List::Queue, p, [](SmsRecord& s) { s.text = "nuovo"; }); }},
        {"Remove", [&] { q.Remove(List::Queue, p); }},
    };
    for (const auto& [what, change] : queueChanges) {
        change();
        EXPECT_TRUE(q.IsDirty(List::Queue)) << what;
        EXPECT_FALSE(q.IsDirty(List::Archive)) << what;
        ASSERT_TRUE(q.Save());
        EXPECT_NE(inodeOf(queuePath()), queueNode) << what;
        EXPECT_EQ(inodeOf(archivePath()), archiveNode) << what;
        EXPECT_EQ(readAll(queuePath()), q.FileBytes(List::Queue)) << what;
        queueNode = inodeOf(queuePath());
    }

    q.RemoveIf(List::Archive, [](Position, const SmsRecord& s) { return s.time < 200; });
    ASSERT_TRUE(q.Save());
    EXPECT_EQ(inodeOf(queuePath()), queueNode);
    EXPECT_NE(inodeOf(archivePath()), archiveNode);
    EXPECT_EQ(readAll(archivePath()), std::string("\0\0", 2));
}

} // namespace
} // namespace quillon::test
