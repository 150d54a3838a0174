#pragma once

#include "RunAllTests.h"
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillon::test {

// Whether permissions stop this process. Root passes through them: the running case is then noted as
// leaving out what (RunAllTests.h), and the program ends as skipped; tests/CMakeLists.txt lists the
// cases that CTest runs as an ordinary user.
inline bool permissionsApply(const std::string& what)
{
    if (::geteuid() != 0)
        return true;
    noteLeftOut(what + " (root passes through permissions)");
    return false;
}

// Ways an existing file can refuse to be read. A folder in its place fails for every user; a file
// without permissions fails only for a user other than root (left out under root: permissionsApply).
enum class Unreadable { FolderInPlace, NoPermission };

inline const char* nameOf(Unreadable way)
{
    return way == Unreadable::FolderInPlace ? "folder in place" : "no permission";
}

inline std::vector<Unreadable> unreadableWays()
{
    if (!permissionsApply(nameOf(Unreadable::NoPermission)))
        return {Unreadable::FolderInPlace};
    return {Unreadable::FolderInPlace, Unreadable::NoPermission};
}

// Puts bytes at path in a form that cannot be read. With a folder in its place the bytes are kept inside
// the folder, so that bytesOf can tell whether anything was written over them.
inline void writeUnreadable(const std::string& path, const std::string& bytes, Unreadable way)
{
    if (way == Unreadable::FolderInPlace) {
        std::filesystem::create_directory(path);
        writeAll(path + "/kept", bytes);
    } else {
        writeAll(path, bytes);
        ::chmod(path.c_str(), 0);
    }
}

// What the file holds now (readable again afterwards, so that the folder can be removed).
inline std::string bytesOf(const std::string& path, Unreadable way)
{
    if (way == Unreadable::FolderInPlace)
        return std::filesystem::is_directory(path) ? readAll(path + "/kept") : "<not a folder any more>";
    ::chmod(path.c_str(), 0600);
    return readAll(path);
}

} // namespace quillon::test
