#pragma once

#include "common/ArchiveWriter.h"
#include "message/SmsRecord.h"
#include "queue/ArchiveList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// Puts a list file's bytes together: the count, then each record in the current layout. The queue's
// records are given with their positions, and the writer tells the order it wrote them in: the journal's
// steps name a record by its place in the file.
class ListFileWriter
{
public:
    // Empties out and starts it with the count; sizeHint: the bytes expected, reserved at once.
    ListFileWriter(std::string& out, size_t sizeHint, uint32_t count);
    ListFileWriter(const ListFileWriter&) = delete;
    ListFileWriter& operator=(const ListFileWriter&) = delete;

    // interrupted: a queue record whose sending was cut short by the end of the program.
    void Add(uint64_t pos, const SmsRecord& sms, bool interrupted);
    // Call once after the last Add: the positions of the records, in the order written.
    std::vector<uint64_t> Finish();

    // The archive is held in its file layout already.
    static void WriteArchive(const ArchiveList& archive, std::string& out, size_t sizeHint);

private:
    std::string& m_out;
    // Records go through a small writer that stays in the cache and is emptied into out now and then.
    ArchiveWriter m_chunk;
    std::vector<uint64_t> m_order;
};

} // namespace quillon
