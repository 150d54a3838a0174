#include "shell/UserData.h"

#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/SystemPath.h"
#include "shell/UserProfile.h"
#include "shell/UserProfileTexts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

void warn(int textId, const std::string& path)
{
    MessageBox::ask(UserProfileTexts::withArgument(textId, SystemPath::shown(path)), kTitleAttenzione,
                    MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
}

bool sameFolder(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

// A move to another file system: a copy that never replaces a file, then the original goes.
bool copyThenRemove(const std::string& from, const std::string& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (ok) {
        const ssize_t r = ::read(in, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = writeAll(out, buffer, static_cast<size_t>(r));
    }
    ok = ok && ::fchmod(out, st.st_mode & 0777) == 0 && ::fsync(out) == 0;
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        ::unlink(to.c_str());
        return false;
    }
    FileIo::syncFolderOf(to);
    ::unlink(from.c_str());
    FileIo::syncFolderOf(from);
    return true;
}

// Moves a file without ever replacing one at the target.
bool moveFile(const std::string& from, const std::string& to)
{
    const int error = FileIo::renameDurableNoReplace(from, to);
    return error == 0 || (error == EXDEV && copyThenRemove(from, to));
}

} // namespace

bool UserData::IsSafeFolder(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return false;
    size_t start = 1;
    while (start < folder.size()) {
        const size_t slash = folder.find('/', start);
        const size_t end = slash == std::string::npos ? folder.size() : slash;
        const std::string_view level = std::string_view(folder).substr(start, end - start);
        if (level.empty() || level == "." || level == "..")
            return false;
        for (const char c : level)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

bool UserData::MoveUserData(const std::string& oldFolder, const std::string& newFolder)
{
    if (!IsSafeFolder(oldFolder) || !IsSafeFolder(newFolder))
        return false;
    if (::mkdir(newFolder.c_str(), 0700) != 0) {
        struct stat st;
        if (errno != EEXIST || ::stat(newFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    // The same folder under two spellings: nothing to move, and removing it would lose the new folder.
    if (sameFolder(oldFolder, newFolder))
        return true;
    for (const char* name : kFileNames)
        moveFile(UserProfile::PathIn(oldFolder, name), UserProfile::PathIn(newFolder, name));
    ::rmdir(oldFolder.c_str());
    return true;
}

void UserData::DeleteUserData(const std::string& folder)
{
    if (!IsSafeFolder(folder)) {
        warn(UserProfileTexts::kFolderNotRemoved, folder);
        return;
    }
    for (const char* name : kFileNames) {
        const std::string path = UserProfile::PathIn(folder, name);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            warn(UserProfileTexts::kFileNotRemoved, path);
    }
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
        warn(UserProfileTexts::kFolderNotRemoved, folder);
}

} // namespace quillon
