#include "shell/UserProfile.h"

namespace quillon {

std::string UserProfile::PathIn(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string UserProfile::ProposedFolder(const std::string& baseFolder, const std::string& currentFolder,
                                        const std::string& name)
{
    if (!name.empty() && currentFolder.size() >= name.size() &&
        currentFolder.compare(currentFolder.size() - name.size(), name.size(), name) == 0)
        return currentFolder;
    return PathIn(baseFolder, name);
}

} // namespace quillon
