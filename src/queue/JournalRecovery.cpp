#include "queue/JournalRecovery.h"

#include "common/FileIo.h"
#include "queue/ArchiveList.h"
#include "queue/ListCheckpoint.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace quillon {

JournalRecovery::JournalRecovery(SendJournal& journal, std::string queuePath, std::string archivePath)
    : m_journal(journal), m_queuePath(std::move(queuePath)), m_archivePath(std::move(archivePath))
{
}

std::vector<SendJournal::Step> JournalRecovery::Recover(UnreadableFile& unreadable)
{
    // Steps that cannot be read may hold a commit or messages already sent: nothing is touched.
    if (const int error = UnreadableFile::ProbeError(m_journal.Path()); error != 0) {
        unreadable = UnreadableFile(m_journal.Path(), error);
        return {};
    }
    std::vector<SendJournal::Step> steps = SendJournal::Read(m_journal.Path());
    uint32_t committed = 0;
    for (const SendJournal::Step& step : steps) {
        if (step.kind == SendJournal::Kind::Commit)
            committed = step.ordinal;
    }
    const std::pair<const std::string*, uint32_t> files[] = {{&m_queuePath, SendJournal::kQueueFile},
                                                             {&m_archivePath, SendJournal::kArchiveFile}};
    if (committed != 0) {
        // Both new files were whole before the commit was written: put them in place.
        for (const auto& [path, bit] : files) {
            const std::string newPath = ListCheckpoint::NewFilePath(*path);
            if ((committed & bit) && FileIo::exists(newPath) && !FileIo::renameDurable(newPath, *path)) {
                // Something in the file's place: the journal and the new file wait for the next start.
                unreadable = UnreadableFile(*path, errno != 0 ? errno : EIO);
            }
        }
        if (!unreadable.IsSet())
            m_journal.Remove();
        return {};
    }
    // New files without a commit were cut short: the files in place are the ones the steps name.
    for (const auto& [path, bit] : files)
        ::unlink(ListCheckpoint::NewFilePath(*path).c_str());
    return steps;
}

void JournalRecovery::Replay(const std::vector<SendJournal::Step>& steps, ListFileReader::Content& queue,
                             ListFileReader::Content& archive)
{
    std::vector<bool> gone(queue.records.size(), false);
    for (const SendJournal::Step& step : steps) {
        // A step naming a record the file does not hold (a damaged file read short) has nothing to act on.
        if (step.ordinal >= queue.records.size() || gone[step.ordinal])
            continue;
        SmsRecord& sms = queue.records[step.ordinal].sms;
        switch (step.kind) {
        case SendJournal::Kind::Sending:
            sms.state = SmsRecord::Sending;
            break;
        case SendJournal::Kind::Failed:
            sms.state = SmsRecord::Failed;
            break;
        case SendJournal::Kind::Sent: {
            // The step holds the record as the archive file does.
            SmsRecord archived;
            if (!ArchiveList::Decode(step.data, archived))
                break;
            if (archived.state == SmsRecord::Sent) {
                archive.archived.Append(0, step.data);
            } else {
                archived.state = SmsRecord::Sent;
                archive.archived.Append(0, ArchiveList::Encode(archived));
            }
            gone[step.ordinal] = true;
            break;
        }
        case SendJournal::Kind::Commit:
            break;
        }
    }
    // The records keep the ordinals the file gave them.
    std::erase_if(queue.records, [&](const ListFileReader::QueueRecord& r) {
        return gone[static_cast<size_t>(r.fileOrdinal)];
    });
    queue.changed = true;
    archive.changed = true;
}

} // namespace quillon
