#pragma once

#include <string>

namespace quillon {

// One user profile, as one section of "users.ini": the name is the section name (unique ignoring
// case), the data folder holds the person's files, the picture is a ".bmp" file (empty, a folder or an
// unloadable file give the built-in picture).
class UserProfile
{
public:
    std::string name;
    std::string dataFolder;
    std::string imageFile;

    // The folder joined with a name inside it ("/" does not double).
    static std::string PathIn(const std::string& folder, const std::string& name);

    // The folder the edit dialog shows after the user typed a name, while the folder has not been
    // chosen by hand: the base folder followed by the name, unless the current folder already ends
    // with the (non-empty) name.
    static std::string ProposedFolder(const std::string& baseFolder, const std::string& currentFolder,
                                      const std::string& name);
};

} // namespace quillon
