#include "queue/StoredLists.h"

#include "queue/JournalRecovery.h"

#include <vector>

namespace quillon {

StoredLists StoredLists::Read(SendJournal& journal, const std::string& queuePath,
                              const std::string& archivePath, int32_t now)
{
    StoredLists out;
    const std::vector<SendJournal::Step> steps =
        JournalRecovery(journal, queuePath, archivePath).Recover(out.journalKept);
    out.queue = ListFileReader::Read(queuePath, now, ListFileReader::Layout::Queue);
    out.archive = ListFileReader::Read(archivePath, now, ListFileReader::Layout::Archive);
    // The journal's steps name the files as they are on disk: when one of them cannot be read they are
    // not folded in, and neither file is written in this run (the steps still act on the lists in memory,
    // so nothing goes out twice). The next start finds files and journal as they were.
    if (!out.journalKept.IsSet() && !steps.empty())
        out.journalKept = out.queue.unreadable.IsSet() ? out.queue.unreadable : out.archive.unreadable;
    if (!steps.empty()) {
        JournalRecovery::Replay(steps, out.queue, out.archive);
        out.replayed = true;
    }
    for (ListFileReader::QueueRecord& r : out.queue.records) {
        if (r.sms.state == SmsRecord::Sending) {
            r.sms.state = SmsRecord::Disabled;
            r.interrupted = true;
            out.queue.changed = true;
        }
    }
    return out;
}

} // namespace quillon
