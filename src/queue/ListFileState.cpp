#include "queue/ListFileState.h"

#include <utility>

namespace quillon {

ListFileState::ListFileState(std::string path, uint32_t journalBit, int notSavedText)
    : m_path(std::move(path)), m_journalBit(journalBit), m_notSavedText(notSavedText)
{
}

bool ListFileState::Loaded(const ListFileReader::Content& read, const UnreadableFile& journalKept,
                           bool replayed)
{
    m_loadedSize = read.size;
    m_offLimits = read.unreadable.IsSet() ? read.unreadable : journalKept;
    // The file holds the list as read unless something was missing, repaired or cut short.
    MarkChanged();
    MarkSaved(read.missing || read.changed || read.damaged ? m_generation - 1 : m_generation);
    // A damaged file is safe under its new name, and a replayed journal is folded into the list: the file
    // is written now, so that the next start finds a sound one even if nothing changes in this run. (A
    // damaged file that could not be kept aside is replaced only once its list really changes.)
    return (replayed || (read.damaged && !read.asidePath.empty())) && !IsOffLimits();
}

} // namespace quillon
