/*
 * Makes or finds a per-user folder and writes new files that only their owner can open. The
 * folder's name comes from the user id, and its path is returned only after type, owner and mode
 * were checked on an open descriptor. WriteNewFile takes a full path and does not look at the
 * folder it lies in.
 */
#include "platform/PrivateTempDir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

std::string PrivateTempDir::Path()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/')
        return PathUnder(tmp);
    return PathUnder("/tmp");
}

std::string PrivateTempDir::PathUnder(const std::string& base)
{
    if (base.empty())
        return {};
    std::string dir = base;
    // "/tmp//" becomes "/tmp" while a lone "/" stays, so user 1000 gets "/tmp/quillon-1000" or
    // "/quillon-1000".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (dir != "/")
        dir += '/';
    dir += "quillon-" + std::to_string(::getuid());

    // An existing entry is accepted here because the checks below decide whether it can be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Opened without following a link, then checked through the descriptor: what is checked is what
    // is used.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok ? dir + '/' : std::string();
}

bool PrivateTempDir::WriteNewFile(const std::string& path, std::string_view data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        // unlink() may change errno, so the earlier value is put back for the caller.
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
    }
    return ok;
}

} // namespace quillon
