#pragma once

#include "queue/SendJournal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// Writes list files all or nothing: one file without a journal is replaced in one step; otherwise each is
// written beside its place ("<file>.new"), a commit goes into the journal, the files are renamed into
// place and the journal goes (see SendJournal).
class ListCheckpoint
{
public:
    struct File
    {
        std::string path;
        const std::string* bytes = nullptr;
        uint32_t journalBit = 0; // SendJournal::kQueueFile or kArchiveFile
    };

    struct Result
    {
        std::vector<size_t> failed;  // indexes of the files not written, in the order given
        std::vector<size_t> written; // indexes of the files that now hold their bytes
    };

    static std::string NewFilePath(const std::string& path) { return path + ".new"; }

    static Result Write(SendJournal& journal, const std::vector<File>& files);
};

} // namespace quillon
