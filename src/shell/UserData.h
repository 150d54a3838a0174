#pragma once

#include "queue/SentReferences.h"

#include <array>
#include <string>

namespace quillon {

// The files that belong to a profile, and moving or deleting them. Only these files are touched: a
// profile's folder is never emptied of anything else, and it is removed only when it is empty.
class UserData
{
public:
    // In the order in which they are deleted and moved.
    static constexpr std::array<const char*, 7> kFileNames = {
        "Rubrica.qlx", "codaSMS.dat", "sentSMS.dat",   SentReferences::kFileName,
        "options.ini", "passwd.ini",  "templates.ini",
    };

    // A folder these operations act in: absolute, without "." or ".." levels, empty levels or control
    // characters other than the tab, so that a folder read from users.ini cannot point them elsewhere
    // than where it reads.
    static bool IsSafeFolder(const std::string& folder);

    // Creates the new folder (an existing one is fine), moves each data file that exists to it without
    // replacing a file there (a file that cannot be moved stays where it is, without a message), then
    // removes the old folder if it is left empty. False only when the new folder cannot be had, or when
    // either folder is not a safe one.
    static bool MoveUserData(const std::string& oldFolder, const std::string& newFolder);

    // Deletes the six data files, then the folder itself when it is empty. Each file or the folder that
    // exists but cannot be removed gets its own message; the work goes on. A folder that is not a safe
    // one is left untouched, with the folder's message.
    static void DeleteUserData(const std::string& folder);
};

} // namespace quillon
