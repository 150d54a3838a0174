#pragma once

#include "common/UnreadableFile.h"
#include "queue/SaveReport.h"

#include <string>
#include <vector>

namespace quillon {

class StoredLists;

// What the start found wrong with the list files and the journal: files that exist but cannot be read,
// damaged files and where they were kept, archive records that were not sent, and the files the start
// wanted to write anew and could not. The store only reports; the window layer shows it
// (StoreReportBoxes).
class LoadReport
{
public:
    static constexpr int kArchiveInconsistentText = 32818;
    // %1 the damaged file, %2 the name of its copy.
    static constexpr int kDamagedKeptText = 33300;
    static constexpr int kDamagedNotKeptText = 33301;

    struct DamagedFile
    {
        std::string path;
        // Where the damaged bytes were kept; empty when no copy could be made.
        std::string asidePath;
    };

    LoadReport() = default;
    LoadReport(const std::string& queuePath, const std::string& archivePath, const StoredLists& stored,
               SaveReport rewrite);

    // Files that exist but could not be read, each named once: the queue's, the archive's, the journal.
    const std::vector<UnreadableFile>& Unreadable() const { return m_unreadable; }
    // The queue's first.
    const std::vector<DamagedFile>& Damaged() const { return m_damaged; }
    // Archive records found in another state than sent (they became sent).
    int ArchiveNotSent() const { return m_archiveNotSent; }
    // A damaged file kept aside, or a journal replayed, has the file written anew at once: what that
    // could not do.
    const SaveReport& Rewrite() const { return m_rewrite; }
    // Nothing to tell.
    bool Empty() const;

    // The text that names a damaged file and its copy (Windows-1252).
    static std::string DamagedText(const DamagedFile& file);

private:
    std::vector<UnreadableFile> m_unreadable;
    std::vector<DamagedFile> m_damaged;
    int m_archiveNotSent = 0;
    SaveReport m_rewrite;
};

} // namespace quillon
