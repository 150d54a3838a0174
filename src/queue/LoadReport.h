#pragma once

#include "common/UnreadableFile.h"
#include "queue/ListFileReader.h"

#include <string>

namespace quillon {

// Tells the user what the start found wrong with the list files and the journal: files that cannot be
// read (each named once), damaged files and where they were kept, archive records that were not sent.
class LoadReport
{
public:
    static void Tell(const std::string& queuePath, const ListFileReader::Content& queue,
                     const std::string& archivePath, const ListFileReader::Content& archive,
                     const UnreadableFile& journalKept);
};

} // namespace quillon
