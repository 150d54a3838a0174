#pragma once

#include <string>

namespace quillon {

// The check of a profile's data folder before the edit dialog accepts it, and the creation of the
// folder level by level.
class UserFolderCheck
{
public:
    // The path rules: an absolute path, names separated by single "/", no "/" at the end ("/" alone is
    // valid); each name not empty, not beginning or ending with a tab, a space or a dot, and free of
    // < > : " / \ | ? * and of control characters other than the tab.
    static bool IsValidPath(const std::string& path);

    // Succeeds for a valid path whose folder exists. A valid path whose folder is missing is created
    // after the user agreed. Every failure but the refusal has its message.
    static bool CheckUserFolder(const std::string& path);

    // Creates each missing level from the root downwards (the last level readable by its owner only);
    // true when the whole path is a folder afterwards. No message.
    static bool CreateLevels(const std::string& path);

    static bool IsFolder(const std::string& path);
};

} // namespace quillon
