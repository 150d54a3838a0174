#pragma once

#include <string>
#include <vector>

namespace quillon {

// The temporary files that a crash in the middle of a save left beside the program's files. Each may be
// a whole copy of the queue, and nothing else ever removes them, so every start clears them away, before
// the files are read: only temporaries of the program's own files in their own folders, never a file of
// the user's that merely looks alike.
class StrayTemporaries
{
public:
    // The files the program rewrites in the program folder while it runs.
    static const std::vector<std::string>& ProgramFiles();
    // The files the program rewrites in a profile's data folder.
    static const std::vector<std::string>& DataFiles();

    // Remove the temporaries of those files; each returns how many went.
    static int RemoveFromProgramFolder(const std::string& folder);
    static int RemoveFromDataFolder(const std::string& folder);
};

} // namespace quillon
