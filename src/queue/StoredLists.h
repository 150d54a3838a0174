#pragma once

#include "common/UnreadableFile.h"
#include "queue/ListFileReader.h"
#include "queue/SendJournal.h"

#include <cstdint>
#include <string>

namespace quillon {

// What the start finds on disk: both list files read, with a journal left by a crash finished or
// replayed onto them. A queue record found sending was going out when the program stopped: it does not go
// out again by itself, it comes back disabled and marked interrupted (the user is told that it may have
// reached its recipient).
class StoredLists
{
public:
    static StoredLists Read(SendJournal& journal, const std::string& queuePath,
                            const std::string& archivePath, int32_t now);

    ListFileReader::Content queue;
    ListFileReader::Content archive;
    // Why the journal is kept and neither file may be written in this run; empty when it is not.
    UnreadableFile journalKept;
    // Journal steps were folded into the lists, which the files do not hold yet.
    bool replayed = false;
};

} // namespace quillon
