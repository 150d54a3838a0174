#include "queue/ReferenceCompaction.h"

#include "common/FileIo.h"
#include "queue/SentReferences.h"
#include "queue/SmsListFile.h"

#include <string>
#include <unordered_set>

namespace quillon {

void ReferenceCompaction::ArchiveWritten(std::string_view bytes, uint64_t removals)
{
    if (removals == m_compacted)
        return;
    m_compacted = removals;
    if (!FileIo::exists(m_references.Path()))
        return;
    // The keys come from the bytes just written rather than the list, so the store's lock is not held
    // while every record is read.
    std::unordered_set<std::string> live;
    SmsListFile::ReadAll(bytes,
                         [&](SmsRecord&& sms, std::string_view) { live.insert(SentReferences::KeyOf(sms)); });
    // A side file that cannot be rewritten keeps its old entries until the next compaction: harmless.
    m_references.Compact(live);
}

} // namespace quillon
