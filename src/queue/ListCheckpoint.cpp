#include "queue/ListCheckpoint.h"

#include "common/FileIo.h"

#include <algorithm>
#include <unistd.h>

namespace quillon {

ListCheckpoint::Result ListCheckpoint::Write(SendJournal& journal, const std::vector<File>& files)
{
    Result result;
    if (files.empty())
        return result;
    const auto access = FileIo::Access::OwnerOnly;
    if (files.size() == 1 && !journal.Exists()) {
        // One file and no journal: a plain replacement is already all or nothing.
        if (FileIo::writeFileAtomic(files.front().path, *files.front().bytes, access))
            result.written.push_back(0);
        else
            result.failed.push_back(0);
        return result;
    }
    // Both files, or a journal whose steps name the files in place: the new files are written beside
    // them, a commit makes the switch, and only then do they take their places.
    uint32_t commit = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (FileIo::writeFileDurable(NewFilePath(files[i].path), *files[i].bytes, access))
            commit |= files[i].journalBit;
        else
            result.failed.push_back(i);
    }
    if (result.failed.empty() && !journal.Append(SendJournal::Kind::Commit, commit)) {
        for (size_t i = 0; i < files.size(); ++i)
            result.failed.push_back(i);
    }
    if (!result.failed.empty()) {
        // Nothing changes on disk; every file stays due.
        for (const File& file : files)
            ::unlink(NewFilePath(file.path).c_str());
        return result;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // After the commit a rename that fails is tried again by the next start, so the journal stays.
        if (FileIo::renameDurable(NewFilePath(files[i].path), files[i].path))
            result.written.push_back(i);
        else
            result.failed.push_back(i);
    }
    if (result.failed.empty())
        journal.Remove();
    return result;
}

} // namespace quillon
