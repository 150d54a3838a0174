#include "shell/StrayTemporaries.h"

#include "common/FileIo.h"
#include "shell/ProgramFolder.h"
#include "shell/UserData.h"

namespace quillon {

const std::vector<std::string>& StrayTemporaries::ProgramFiles()
{
    // The shared files are copied in only at start-up, and their temporaries go then (ProgramFolder).
    static const std::vector<std::string> files = {ProgramFolder::kUserList};
    return files;
}

const std::vector<std::string>& StrayTemporaries::DataFiles()
{
    // The files of a profile are the ones that move and go with it.
    static const std::vector<std::string> files(UserData::kFileNames.begin(), UserData::kFileNames.end());
    return files;
}

int StrayTemporaries::RemoveFromProgramFolder(const std::string& folder)
{
    return FileIo::removeTemporariesOf(folder, ProgramFiles());
}

int StrayTemporaries::RemoveFromDataFolder(const std::string& folder)
{
    return FileIo::removeTemporariesOf(folder, DataFiles());
}

} // namespace quillon
