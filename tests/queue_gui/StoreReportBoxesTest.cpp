#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "UnreadableFile.h"

#include "common/ArchiveWriter.h"
#include "queue/LoadReport.h"
#include "queue/SaveReport.h"
#include "queue/SendJournal.h"
#include "queue/SmsQueue.h"
#include "queue/StoreReportBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::Unreadable;
using quillon::test::writeAll;
using quillon::test::writeUnreadable;
using Icon = MessageBox::Icon;

namespace {

SmsRecord record(const std::string& name, uint8_t state)
{
    SmsRecord s;
    s.recipient.nome = name;
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = "1234567";
    s.text = "Ciao " + name;
    s.time = 1000;
    s.dueTime = 1000;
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

struct Box
{
    std::string textPart;
    std::string title;
    Icon icon;
};

// The boxes shown, in order, each with its title and icon and an OK button only.
void expectBoxes(const ScriptedMessageBox& boxes, const std::vector<Box>& want)
{
    const std::vector<ScriptedMessageBox::Shown> shown = boxes.shown();
    ASSERT_EQ(shown.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].textPart);
        EXPECT_NE(shown[i].text.find(want[i].textPart), std::string::npos) << shown[i].text;
        EXPECT_EQ(shown[i].title, want[i].title);
        EXPECT_EQ(shown[i].icon, want[i].icon);
        EXPECT_EQ(shown[i].buttons, MessageBox::Buttons::Ok);
    }
}

class StoreReportBoxesTest : public ::testing::Test
{
protected:
    // Every box the report shows must be expected, in order.
    void show(const LoadReport& report, const std::vector<Box>& want)
    {
        ScriptedMessageBox boxes;
        for (const Box& box : want)
            boxes.expect(box.textPart);
        StoreReportBoxes::Show(report);
        expectBoxes(boxes, want);
    }

    TempDir dir;
};

} // namespace

// A journal that cannot be read keeps both files as they are; the queue file is damaged and the archive
// holds two records that were not sent: the unreadable file first, then the damage, then one box for each
// record, all warnings.
TEST_F(StoreReportBoxesTest, WhatTheStartFoundWrongIsShownFileByFileThenRecordByRecord)
{
    const std::string queueBytes =
        fileOf({record("Anna", SmsRecord::Waiting), record("Bruno", SmsRecord::Waiting)});
    writeAll(dir.file(SmsQueue::kQueueFile), queueBytes.substr(0, queueBytes.size() - 3));
    writeAll(dir.file(SmsQueue::kArchiveFile),
             fileOf({record("Carla", SmsRecord::Waiting), record("Dario", SmsRecord::Sent),
                     record("Elena", SmsRecord::Failed)}));
    writeUnreadable(dir.file(SendJournal::kFileName), "", Unreadable::FolderInPlace);

    SmsQueue queue(dir.path());
    show(
        queue.Load(),
        {
            {"Impossibile leggere il file \"" + dir.file(SendJournal::kFileName) + "\" (È una cartella)",
             "Attenzione", Icon::Warning},
            {"Il file \"" + dir.file(SmsQueue::kQueueFile) + "\" è danneggiato", "Attenzione", Icon::Warning},
            {"Archivio incoerente.\nPremere OK per provare a continuare.", "Attenzione", Icon::Warning},
            {"Archivio incoerente.", "Attenzione", Icon::Warning},
        });
}

// A journal is replayed onto the files, which the start then writes anew; a folder where the new queue
// file goes stops that: the error comes before what the files held.
TEST_F(StoreReportBoxesTest, FilesTheStartCouldNotWriteAnewComeFirst)
{
    writeAll(dir.file(SmsQueue::kQueueFile), fileOf({record("Anna", SmsRecord::Waiting)}));
    writeAll(dir.file(SmsQueue::kArchiveFile), fileOf({record("Bruno", SmsRecord::Waiting)}));
    {
        SendJournal journal(dir.file(SendJournal::kFileName));
        ASSERT_TRUE(journal.Append(SendJournal::Kind::Failed, 0));
    }
    std::filesystem::create_directory(dir.file(std::string(SmsQueue::kQueueFile) + ".new"));

    SmsQueue queue(dir.path());
    show(queue.Load(), {
                           {"Impossibile salvare i messaggi in attesa", "Errore", Icon::Error},
                           {"Archivio incoerente.", "Attenzione", Icon::Warning},
                       });
}

TEST_F(StoreReportBoxesTest, NothingFoundShowsNothing)
{
    SmsQueue queue(dir.path());
    show(queue.Load(), {});
    queue.Add(record("Anna", SmsRecord::Waiting));
    ScriptedMessageBox none;
    StoreReportBoxes::Show(queue.Save());
    EXPECT_TRUE(none.shown().empty());
}

// The queue file was not read at the start and the archive file cannot be written: the failure as an
// error, then the refusal as a warning, both under "Errore".
TEST_F(StoreReportBoxesTest, ASaveShowsTheFilesNotWrittenThenTheFilesRefused)
{
    writeUnreadable(dir.file(SmsQueue::kQueueFile), "", Unreadable::FolderInPlace);
    SmsQueue queue(dir.path());
    queue.Load();
    queue.MoveToArchive(queue.Add(record("Anna", SmsRecord::Waiting)), 2000);
    queue.Add(record("Bruno", SmsRecord::Waiting));
    std::filesystem::create_directory(dir.file(SmsQueue::kArchiveFile));

    const std::vector<Box> want = {
        {"Impossibile salvare i messaggi già inviati", "Errore", Icon::Error},
        {"Il file \"" + dir.file(SmsQueue::kQueueFile) + "\" non è stato letto all'avvio (È una cartella)",
         "Errore", Icon::Warning},
    };
    ScriptedMessageBox boxes;
    for (const Box& box : want)
        boxes.expect(box.textPart);
    StoreReportBoxes::Show(queue.Save());
    expectBoxes(boxes, want);
}
