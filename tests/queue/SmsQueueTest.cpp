#include "ScriptedMessageBox.h"
#include "StoreReportLines.h"
#include "TempDir.h"
#include "UnreadableFile.h"

#include "common/ArchiveWriter.h"
#include "common/MachineId.h"
#include "queue/SendJournal.h"
#include "queue/SmsListFile.h"
#include "queue/SmsQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace quillon;
using quillon::test::bytesOf;
using quillon::test::eachHolds;
using quillon::test::linesOf;
using quillon::test::nameOf;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::Unreadable;
using quillon::test::unreadableWays;
using quillon::test::writeAll;
using quillon::test::writeUnreadable;
using List = SmsQueue::List;
using Position = SmsQueue::Position;

namespace {

SmsRecord makeSms(const std::string& name, int32_t dueTime, uint8_t state = SmsRecord::Waiting)
{
    SmsRecord s;
    s.recipient.nome = name;
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = "1234567";
    s.sender.nome = "Mario";
    s.text = "Ciao " + name + ", ci vediamo alle otto davanti al cinema.";
    s.time = dueTime;
    s.dueTime = dueTime;
    s.state = state;
    return s;
}

// A list file written record by record, bypassing the store.
std::string fileOf(const std::vector<SmsRecord>& records)
{
    ArchiveWriter w;
    w.writeCount(static_cast<uint32_t>(records.size()));
    for (const SmsRecord& r : records)
        r.Write(w);
    return w.take();
}

std::string recordBytes(const SmsRecord& r)
{
    ArchiveWriter w;
    r.Write(w);
    return w.take();
}

std::vector<SmsRecord> records(const SmsQueue& q, List list)
{
    std::vector<SmsRecord> out;
    q.ForEach(list, [&](Position, const SmsRecord& s) { out.push_back(s); });
    return out;
}

std::vector<std::string> names(const SmsQueue& q, List list)
{
    std::vector<std::string> out;
    for (const SmsRecord& s : records(q, list))
        out.push_back(s.recipient.nome);
    return out;
}

ino_t inodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> asideFiles(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".danneggiato-") != std::string::npos)
            out.push_back(e.path().string());
    }
    return out;
}

class SmsQueueTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string queuePath() const { return dir.file("codaSMS.dat"); }
    std::string archivePath() const { return dir.file("sentSMS.dat"); }
};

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

// A file that exists but cannot be read is named with the system's reason at the start and gives an
// empty list; it is never written over in that run: a save that would write it is refused with a
// message and keeps the list in memory, while the other file goes on as usual.
TEST_F(SmsQueueTest, AnUnreadableFileIsNamedAtTheStartAndNeverWrittenOver)
{
    for (List unreadable : {List::Queue, List::Archive}) {
        for (Unreadable way : unreadableWays()) {
            SCOPED_TRACE(std::string(unreadable == List::Queue ? "queue, " : "archive, ") + nameOf(way));
            TempDir folder;
            SmsQueue q(folder.path());
            const List other = unreadable == List::Queue ? List::Archive : List::Queue;
            const auto stateIn = [](List list) {
                return list == List::Queue ? SmsRecord::Waiting : SmsRecord::Sent;
            };
            std::vector<SmsRecord> five;
            for (const char* name : {"Anna", "Bruno", "Carla", "Dario", "Elena"})
                five.push_back(makeSms(name, 100, stateIn(unreadable)));
            const std::string bytes = fileOf(five);
            writeUnreadable(q.FilePath(unreadable), bytes, way);
            writeAll(q.FilePath(other), fileOf({makeSms("Zoe", 1, stateIn(other))}));

            {
                ScriptedMessageBox none; // the store only reports
                // The reason in Italian, whatever locales the machine has.
                EXPECT_TRUE(eachHolds(
                    linesOf(q.Load()),
                    {"unreadable: " + q.FilePath(unreadable) +
                     (way == Unreadable::FolderInPlace ? " (È una cartella)" : " (Permesso negato)")}));
            }
            EXPECT_EQ(q.Count(unreadable), 0u);
            EXPECT_EQ(q.Count(other), 1u);
            EXPECT_TRUE(q.IsOffLimits(unreadable));
            EXPECT_FALSE(q.IsOffLimits(other));

            q.Add(makeSms("Franco", 50));
            q.MoveToArchive(q.Add(makeSms("Gino", 40)), 100);
            for (int save = 0; save < 2; ++save) {
                const SaveReport saved = q.Save();
                EXPECT_FALSE(saved);
                EXPECT_TRUE(eachHolds(linesOf(saved), {"refused: Il file \"" + q.FilePath(unreadable) +
                                                       "\" non è stato letto all'avvio"}));
            }
            EXPECT_EQ(q.Count(unreadable), 1u); // Franco in the queue, Gino in the archive
            EXPECT_TRUE(q.IsDirty(unreadable));
            EXPECT_EQ(readAll(q.FilePath(other)), q.FileBytes(other));
            EXPECT_EQ(bytesOf(q.FilePath(unreadable), way), bytes);
        }
    }
}

// A pipe in place of a file must not hang the start; with nothing changed nothing is written.
TEST_F(SmsQueueTest, APipeInPlaceOfAFileDoesNotHangTheStart)
{
    ASSERT_EQ(::mkfifo(queuePath().c_str(), 0600), 0);
    SmsQueue q(dir.path());
    EXPECT_TRUE(eachHolds(linesOf(q.Load()), {"unreadable: " + queuePath()}));
    EXPECT_EQ(q.Count(List::Queue), 0u);
    const SaveReport saved = q.Save();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(linesOf(saved).empty());
    EXPECT_TRUE(std::filesystem::is_fifo(queuePath()));
}

// A sending journal left by a crash names records of the files as they are: with one of them unreadable
// it cannot be folded in, and a journal that cannot be read may hold anything. Either way the steps that
// can be read act on the lists in memory only, and both files and the journal stay as they are.
TEST_F(SmsQueueTest, AJournalThatCannotBeFoldedInIsKeptAndNeitherFileIsWritten)
{
    const std::string queueBytes = fileOf({makeSms("Anna", 10), makeSms("Bruno", 20), makeSms("Carla", 30)});
    const std::string archiveBytes = fileOf({makeSms("Zoe", 1, SmsRecord::Sent)});
    std::string journalBytes;
    {
        TempDir scratch;
        SendJournal journal(scratch.file(SendJournal::kFileName));
        ASSERT_TRUE(journal.Append(SendJournal::Kind::Sending, 0));
        ASSERT_TRUE(journal.Append(SendJournal::Kind::Failed, 1));
        journalBytes = readAll(scratch.file(SendJournal::kFileName));
    }
    for (const char* unreadableName : {SmsQueue::kArchiveFile, SendJournal::kFileName}) {
        SCOPED_TRACE(unreadableName);
        TempDir folder;
        const std::string unreadable = folder.file(unreadableName);
        for (const char* name : {SmsQueue::kQueueFile, SmsQueue::kArchiveFile, SendJournal::kFileName}) {
            const std::string& bytes = name == std::string(SmsQueue::kQueueFile)     ? queueBytes
                                       : name == std::string(SmsQueue::kArchiveFile) ? archiveBytes
                                                                                     : journalBytes;
            if (name == std::string(unreadableName))
                writeUnreadable(folder.file(name), bytes, Unreadable::FolderInPlace);
            else
                writeAll(folder.file(name), bytes);
        }
        const bool journalRead = unreadableName != std::string(SendJournal::kFileName);

        SmsQueue q(folder.path());
        EXPECT_TRUE(eachHolds(linesOf(q.Load()), {"unreadable: " + unreadable}));
        const std::vector<SmsRecord> queue = records(q, List::Queue);
        ASSERT_EQ(queue.size(), 3u);
        if (journalRead) {
            EXPECT_EQ(queue[0].state, SmsRecord::Disabled); // it may have gone out: never again by itself
            EXPECT_EQ(queue[1].state, SmsRecord::Failed);
        }
        EXPECT_TRUE(q.IsOffLimits(List::Queue));
        EXPECT_TRUE(q.IsOffLimits(List::Archive));

        q.Add(makeSms("Dario", 40));
        {
            // Both files are kept from being written by the one file: it is named once.
            const SaveReport saved = q.Save();
            EXPECT_FALSE(saved);
            EXPECT_TRUE(eachHolds(linesOf(saved),
                                  {"refused: Il file \"" + unreadable + "\" non è stato letto all'avvio"}));
        }
        EXPECT_EQ(q.Count(List::Queue), 4u);
        for (const char* name : {SmsQueue::kQueueFile, SmsQueue::kArchiveFile, SendJournal::kFileName}) {
            const std::string& bytes = name == std::string(SmsQueue::kQueueFile)     ? queueBytes
                                       : name == std::string(SmsQueue::kArchiveFile) ? archiveBytes
                                                                                     : journalBytes;
            EXPECT_EQ(name == std::string(unreadableName)
                          ? bytesOf(folder.file(name), Unreadable::FolderInPlace)
                          : readAll(folder.file(name)),
                      bytes)
                << name;
        }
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
        EXPECT_EQ(q.Positions(List::Archive).back(), ap); // appended at the end
        // The old position is gone for good.
        EXPECT_EQ(q.MoveToArchive(qp, now), Position::None);
        EXPECT_FALSE(q.Remove(List::Queue, qp));
    }
    EXPECT_EQ(q.Count(List::Queue), 0u);
    EXPECT_EQ(q.Count(List::Archive), std::size(cases));
}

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
    q.ForEach(List::Queue,
              [&](Position p, const SmsRecord&) { q.SetState(List::Queue, p, SmsRecord::Failed); });
    EXPECT_FALSE(q.FirstDueWaiting(1000));
}

std::vector<SmsRecord> threeRecords()
{
    std::vector<SmsRecord> recs = {makeSms("Anna", 10, SmsRecord::Sent),
                                   makeSms("Bruno", 20, SmsRecord::Sent),
                                   makeSms("Carla", 30, SmsRecord::Sent)};
    recs[1].text = std::string(300, 'x'); // a 3-byte length prefix
    return recs;
}

// Where each record of fileOf(recs) ends.
std::vector<size_t> recordEnds(const std::vector<SmsRecord>& recs)
{
    std::vector<size_t> ends;
    size_t at = 2;
    for (const SmsRecord& r : recs)
        ends.push_back(at += recordBytes(r).size());
    return ends;
}

size_t wholeRecordsBefore(const std::vector<size_t>& ends, size_t cut)
{
    size_t n = 0;
    while (n < ends.size() && ends[n] <= cut)
        ++n;
    return n;
}

// The data cut after every byte, read whole and read a few bytes at a time through a small window.
TEST(SmsListFileTest, DataCutAtEveryByteGivesTheRecordsBeforeTheCutAndReportsTheDamage)
{
    const std::vector<SmsRecord> recs = threeRecords();
    const std::string whole = fileOf(recs);
    const std::vector<size_t> ends = recordEnds(recs);
    ASSERT_EQ(ends.back(), whole.size());
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string_view data = std::string_view(whole).substr(0, cut);
        const size_t n = wholeRecordsBefore(ends, cut);
        std::vector<std::string> got;
        const bool complete =
            SmsListFile::Read(data, [&](SmsRecord&& sms) { got.push_back(sms.recipient.nome); });
        EXPECT_EQ(complete, cut == whole.size()) << cut;

        std::vector<std::string> piecewise;
        size_t at = 0;
        auto source = [&](char* buf, size_t max) -> ssize_t {
            const size_t take = std::min<size_t>({max, 7, data.size() - at});
            std::memcpy(buf, data.data() + at, take);
            at += take;
            return static_cast<ssize_t>(take);
        };
        const auto result = SmsListFile::Read(
            source, [&](SmsRecord&& sms) { piecewise.push_back(sms.recipient.nome); }, 16);
        EXPECT_EQ(result, cut == whole.size() ? SmsListFile::Result::Complete : SmsListFile::Result::Damaged)
            << cut;

        ASSERT_EQ(got.size(), n) << cut;
        EXPECT_EQ(piecewise, got) << cut;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(got[i], recs[i].recipient.nome) << cut;
    }
}

TEST(SmsListFileTest, AReadErrorIsNotDamage)
{
    const std::string whole = fileOf(threeRecords());
    bool first = true;
    auto source = [&](char* buf, size_t max) -> ssize_t {
        if (!first)
            return -1;
        first = false;
        const size_t take = std::min<size_t>(max, 100);
        std::memcpy(buf, whole.data(), take);
        return static_cast<ssize_t>(take);
    };
    EXPECT_EQ(SmsListFile::Read(
                  source, [](SmsRecord&&) {}, 64),
              SmsListFile::Result::ReadError);
}

// A cut file: the damage is reported by file name, the damaged bytes are kept under a new name and the
// file is rewritten with what could be read, so the next start finds a sound file.
TEST_F(SmsQueueTest, ADamagedFileIsReportedKeptAsideAndRewrittenWithTheRecordsBeforeTheDamage)
{
    const std::vector<SmsRecord> recs = threeRecords();
    const std::string whole = fileOf(recs);
    const std::vector<size_t> ends = recordEnds(recs);
    const std::regex asideName(R"(.*/(codaSMS|sentSMS)\.dat\.danneggiato-\d{8}-\d{6})");
    // Empty, inside the count, inside the first record, at a record's end, inside a long string's
    // length prefix, one byte short.
    const size_t longText = whole.find(std::string(300, 'x'));
    const size_t cuts[] = {0, 1, 2, 40, ends[0], longText - 2, longText + 100, ends[1], whole.size() - 1};

    for (List list : {List::Queue, List::Archive}) {
        const std::string name = list == List::Queue ? "codaSMS.dat" : "sentSMS.dat";
        for (size_t cut : cuts) {
            SCOPED_TRACE(name + " cut at " + std::to_string(cut));
            TempDir folder;
            const std::string path = folder.file(name);
            const std::string damaged = whole.substr(0, cut);
            writeAll(path, damaged);
            const size_t n = wholeRecordsBefore(ends, cut);
            {
                SmsQueue q(folder.path());
                const LoadReport report = q.Load();
                ASSERT_TRUE(eachHolds(linesOf(report), {"damaged: Il file \"" + path + "\" è danneggiato"}));
                const std::vector<SmsRecord> loaded = records(q, list);
                ASSERT_EQ(loaded.size(), n);
                for (size_t i = 0; i < n; ++i)
                    EXPECT_EQ(loaded[i].recipient.nome, recs[i].recipient.nome);
                const auto aside = asideFiles(folder.path());
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_TRUE(std::regex_match(aside[0], asideName)) << aside[0];
                EXPECT_EQ(report.Damaged()[0].asidePath, aside[0]);
                EXPECT_NE(linesOf(report)[0].find("\"" + std::filesystem::path(aside[0]).filename().string() +
                                                  "\""),
                          std::string::npos);
                EXPECT_EQ(readAll(aside[0]), damaged);
                EXPECT_EQ(readAll(path), q.FileBytes(list));
            }
            ScriptedMessageBox none;
            SmsQueue again(folder.path());
            EXPECT_TRUE(again.Load().Empty());
            EXPECT_EQ(again.Count(list), n);
        }
    }
}

TEST_F(SmsQueueTest, ACountLargerThanTheDataOrAnUnknownVersionStopsReadingThere)
{
    const SmsRecord a = makeSms("Anna", 10);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    ArchiveWriter huge;
    huge.writeCount(0xFFFFFFFFu);
    huge.writeRaw(recordBytes(a));
    ArchiveWriter unknown;
    unknown.writeCount(3);
    unknown.writeRaw(recordBytes(a));
    unknown.writeU32(10); // a version no reader knows, then the rest of a record
    unknown.writeRaw(recordBytes(a).substr(4));
    unknown.writeRaw(recordBytes(a));
    const Case cases[] = {{"huge count", huge.take()}, {"unknown version", unknown.take()}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        writeAll(folder.file("codaSMS.dat"), c.bytes);
        SmsQueue q(folder.path());
        EXPECT_TRUE(eachHolds(linesOf(q.Load()),
                              {"damaged: Il file \"" + folder.file("codaSMS.dat") + "\" è danneggiato"}));
        EXPECT_EQ(names(q, List::Queue), (std::vector<std::string>{"Anna"}));
    }
}

TEST_F(SmsQueueTest, KeepAsideNeverReplacesAnExistingFile)
{
    const std::string path = dir.file("codaSMS.dat");
    writeAll(path, "first");
    const std::string one = SmsListFile::KeepAside(path, 1700000000);
    std::filesystem::remove(path); // a new file, as every save makes
    writeAll(path, "second");
    const std::string two = SmsListFile::KeepAside(path, 1700000000);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(two, one + "-2");
    EXPECT_EQ(readAll(one), "first");
    EXPECT_EQ(readAll(two), "second");
    EXPECT_EQ(readAll(path), "second"); // the file itself stays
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

bool pollUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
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
        ASSERT_TRUE(pollUntil([&] { return lateAdded || threadIsWaiting(lateThreadId); }));
        EXPECT_FALSE(lateAdded);
        EXPECT_EQ(q.Count(List::Queue), 2u * kPerThread);
    }
    late.join();
    EXPECT_TRUE(lateAdded);
    EXPECT_EQ(q.Count(List::Queue), 2u * kPerThread + 1);
}

} // namespace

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

    ASSERT_TRUE(q.SetState(List::Queue, a, SmsRecord::Waiting));
    EXPECT_EQ(q.FailureReason(a), "");
    EXPECT_EQ(q.FailureReason(b), "Impossibile stabilire una connessione.");

    ASSERT_TRUE(q.Save());
    SmsQueue again(dir.path());
    again.Load();
    for (SmsQueue::Position pos : again.Positions(List::Queue))
        EXPECT_EQ(again.FailureReason(pos), "");
}
