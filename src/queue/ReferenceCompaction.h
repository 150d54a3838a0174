#pragma once

#include <cstdint>
#include <string_view>

namespace quillon {

class SentReferences;

// The routes' references of archived records ("sentSMS.ref") keep the entries of records deleted from the
// archive until the archive file is next written after a deletion; then the side file is rewritten with
// the entries of the records that file holds.
class ReferenceCompaction
{
public:
    explicit ReferenceCompaction(SentReferences& references) : m_references(references) {}

    // A deletion from the archive (store's lock).
    void Removed() { ++m_removals; }
    // The deletions so far, read as the archive's bytes are put together (store's lock).
    uint64_t Removals() const { return m_removals; }
    // The archive file now holds bytes, put together after removals deletions (disk lock).
    void ArchiveWritten(std::string_view bytes, uint64_t removals);

private:
    SentReferences& m_references;
    uint64_t m_removals = 0;
    uint64_t m_compacted = 0; // the deletions the side file was last compacted after
};

} // namespace quillon
