#include "common/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::FileIo {

bool readFile(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One buffer of the file's size, filled by as few reads as the system allows; a file that grows
    // meanwhile is read to its end all the same.
    struct stat st = {};
    std::string data;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        const size_t room = data.capacity() - data.size();
        ssize_t n;
        if (room > 0) {
            const size_t at = data.size();
            data.resize(data.capacity());
            n = ::read(fd, data.data() + at, room);
            data.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        } else {
            n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                data.append(buf, static_cast<size_t>(n));
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    out = std::move(data);
    return true;
}

namespace {

bool writeAll(int fd, std::string_view data)
{
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
}

mode_t modeOf(Access access)
{
    return access == Access::OwnerOnly ? 0600 : 0644;
}

} // namespace

bool writeFileAtomic(const std::string& path, std::string_view data, Access access)
{
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, modeOf(access)) == 0 && writeAll(fd, data);
    if (ok)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    else
        syncFolderOf(path);
    return ok;
}

bool writeFileDurable(const std::string& path, std::string_view data, Access access)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, modeOf(access));
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, modeOf(access)) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool renameDurable(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    syncFolderOf(to);
    return true;
}

void syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace quillon::FileIo
