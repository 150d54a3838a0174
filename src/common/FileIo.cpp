#include "common/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::FileIo {

ssize_t readFully(int fd, char* into, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, into + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

bool readFile(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Reads of the file's size, then of 64 KiB while a file that grows meanwhile has more.
    struct stat st = {};
    size_t want = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    std::string data;
    for (;;) {
        want = std::max<size_t>(want, 65536);
        const size_t at = data.size();
        data.resize(at + want);
        const ssize_t n = readFully(fd, data.data() + at, want);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        data.resize(at + static_cast<size_t>(n));
        if (static_cast<size_t>(n) < want)
            break;
        want = 0;
    }
    ::close(fd);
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
