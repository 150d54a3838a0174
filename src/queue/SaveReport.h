#pragma once

#include "common/UnreadableFile.h"
#include "queue/SendNotice.h"

#include <vector>

namespace quillon {

// What a save of the list files could not do: the files that could not be written (they stay due for the
// next save), and those it refused to write over because they were not read at the start. The store only
// reports; the window layer shows it (StoreReportBoxes), and the send worker hands it on as notices.
class SaveReport
{
public:
    // The texts that name a file not written.
    static constexpr int kQueueSaveFailedText = 32829;
    static constexpr int kArchiveSaveFailedText = 32830;

    void AddFailed(int text);
    // A file is named once, however many lists it kept from being written.
    void AddRefused(const UnreadableFile& file);

    // Nothing failed and nothing was refused.
    bool Ok() const { return m_failed.empty() && m_refused.empty(); }
    explicit operator bool() const { return Ok(); }

    // The texts of the files not written, the queue first.
    const std::vector<int>& Failed() const { return m_failed; }
    const std::vector<UnreadableFile>& Refused() const { return m_refused; }

    // What the user is told, one notice a file, in the order shown: the files not written, then the
    // files refused.
    std::vector<SendNotice> Notices() const;

private:
    std::vector<int> m_failed;
    std::vector<UnreadableFile> m_refused;
};

} // namespace quillon
