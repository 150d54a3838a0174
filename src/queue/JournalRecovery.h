#pragma once

#include "common/UnreadableFile.h"
#include "queue/ListFileReader.h"
#include "queue/SendJournal.h"

#include <string>
#include <vector>

namespace quillon {

// Brings a sending journal left by a crash to an end at start-up (see SendJournal): a committed one
// finishes its renames, one without a commit has its steps replayed onto the files as read.
class JournalRecovery
{
public:
    JournalRecovery(SendJournal& journal, std::string queuePath, std::string archivePath);

    // A committed journal finishes its renames and goes (nothing to replay); otherwise its steps are
    // returned for Replay. unreadable: the journal exists but cannot be read, or a committed file could not
    // take its place; the journal is left alone.
    std::vector<SendJournal::Step> Recover(UnreadableFile& unreadable);

    // Applies the steps to the lists read from the files the steps name.
    static void Replay(const std::vector<SendJournal::Step>& steps, ListFileReader::Content& queue,
                       ListFileReader::Content& archive);

private:
    SendJournal& m_journal;
    std::string m_queuePath;
    std::string m_archivePath;
};

} // namespace quillon
