#pragma once

#include "common/UnreadableFile.h"
#include "message/SmsRecord.h"
#include "queue/ArchiveList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// Reads "codaSMS.dat" or "sentSMS.dat" as it is on disk at start-up. A damaged file gives the records
// read before the damage and is kept aside under a new name; a file that exists but cannot be read is
// named in the result and gives nothing.
class ListFileReader
{
public:
    struct QueueRecord
    {
        SmsRecord sms;
        // Its place in the file, which the journal's steps name.
        int64_t fileOrdinal = -1;
        // It was being sent when the program stopped (see StoredLists).
        bool interrupted = false;
    };

    // What reading one file gave.
    struct Content
    {
        std::vector<QueueRecord> records; // the queue's
        ArchiveList archived;             // the archive's
        int notSent = 0;                  // archive records found in another state than sent (repaired)
        bool missing = false;             // no file: the first Save creates it
        bool damaged = false;             // ended early or held a damaged record
        bool changed = false;             // the records differ from the file (repairs, a stored password)
        std::string asidePath;            // where the damaged file was kept
        size_t size = 0;
        UnreadableFile unreadable; // the file exists but could not be read
    };

    enum class Layout { Queue, Archive };

    // now names the copy of a damaged file.
    static Content Read(const std::string& path, int32_t now, Layout layout);
};

} // namespace quillon
