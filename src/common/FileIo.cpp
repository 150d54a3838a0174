#include "common/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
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

namespace {

mode_t modeOf(Access access)
{
    return access == Access::OwnerOnly ? 0600 : 0644;
}

// Temporary files are "<file>.quillon-tmp-XXXXXX", so that one left by a crash is plainly ours; older
// versions made "<file>.XXXXXX".
constexpr std::string_view kTemporaryMark = ".quillon-tmp-";
constexpr std::string_view kOldTemporaryMark = ".";
constexpr size_t kUniqueLength = 6;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFoldersOf(const std::string& from, const std::string& to)
{
    const std::string toFolder = folderOf(to), fromFolder = folderOf(from);
    bool ok = syncFolder(toFolder);
    if (fromFolder != toFolder)
        ok = syncFolder(fromFolder) && ok;
    return ok;
}

// The six letters or digits mkstemp puts in place of "XXXXXX".
bool isUniquePart(std::string_view part)
{
    if (part.size() != kUniqueLength)
        return false;
    for (const char c : part)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The older name says nothing but "six characters", which a user's own copy may have too
// ("Rubrica.qlx.backup", ".Backup", ".202401"). mkstemp's characters are random: a word, a number or a
// word in capitals is taken for the user's. The rare temporary that looks like one stays.
bool looksRandom(std::string_view part)
{
    bool digit = false, letter = false, lower = false, upperInside = false;
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        digit = digit || (c >= '0' && c <= '9');
        lower = lower || (c >= 'a' && c <= 'z');
        upperInside = upperInside || (i > 0 && c >= 'A' && c <= 'Z');
    }
    letter = lower || upperInside || (part[0] >= 'A' && part[0] <= 'Z');
    return (digit && letter) || (lower && upperInside);
}

} // namespace

bool writeFileAtomic(const std::string& path, std::string_view data, Access access)
{
    std::string tmp = path + std::string(kTemporaryMark) + "XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0 && errno == ENAMETOOLONG) {
        // A name near the system's limit still gets the shorter temporary it always had.
        tmp = path + std::string(kOldTemporaryMark) + "XXXXXX";
        fd = ::mkstemp(tmp.data());
    }
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, modeOf(access)) == 0 && writeAll(fd, data);
    if (ok)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = renameDurable(tmp, path);
    if (!ok)
        ::unlink(tmp.c_str());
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
    // The rename is done; a folder that cannot be flushed only makes it less certain after a power cut.
    syncFoldersOf(from, to);
    return true;
}

int renameDurableNoReplace(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFoldersOf(from, to);
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A file system that cannot refuse to replace by itself: a check, then a plain rename.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return renameDurable(from, to) ? 0 : errno;
}

bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool syncFolderOf(const std::string& path)
{
    return syncFolder(folderOf(path));
}

bool isTemporaryOf(std::string_view entry, std::string_view fileName)
{
    if (fileName.empty() || entry.size() <= fileName.size() || entry.substr(0, fileName.size()) != fileName)
        return false;
    const std::string_view rest = entry.substr(fileName.size());
    const auto unique = [&](std::string_view mark) {
        return rest.size() == mark.size() + kUniqueLength && rest.substr(0, mark.size()) == mark &&
               isUniquePart(rest.substr(mark.size()));
    };
    if (unique(kTemporaryMark))
        return true;
    return unique(kOldTemporaryMark) && looksRandom(rest.substr(kOldTemporaryMark.size()));
}

int removeTemporariesOf(const std::string& folder, const std::vector<std::string>& fileNames)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> stray;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (std::any_of(fileNames.begin(), fileNames.end(),
                        [&](const std::string& file) { return isTemporaryOf(name, file); }))
            stray.emplace_back(name);
    }
    ::closedir(dir);

    int removed = 0;
    for (const std::string& name : stray) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    if (removed > 0)
        syncFolder(folder);
    return removed;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace quillon::FileIo
