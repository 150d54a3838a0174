#include "ScriptedMessageBox.h"
#include "SmsQueueFixture.h"
#include "StoreReportLines.h"
#include "UnreadableFile.h"

#include "queue/SendJournal.h"
#include "queue/SmsListFile.h"

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace quillon::test {
namespace {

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

} // namespace
} // namespace quillon::test
